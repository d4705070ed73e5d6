/*
 * Builds named quad plans for a requested output size from solid colours and a few synthetic
 * pictures. bgra() and yuv() compute their pixels from coordinates alone, so equal sizes give
 * equal pictures. quadParityCases() makes the common sources once and shares them between plans;
 * picture() joins a source to its placement and clip, and the add lambda wraps the quads as a
 * case. Quads are listed back to front, so a backdrop comes first.
 */
#include "engine/compositor/QuadParityCases.h"

#include <algorithm>

namespace pellavo {

namespace {

// Makes a premultiplied picture: blue is a checkerboard of three-pixel squares, green rises down
// the rows and red across the columns. Unless opaque, alpha climbs from 100 at the left and the
// colours are scaled by it, so none exceeds alpha: a bright blue square at x = 0 stores 220 * 100
// / 255 = 86.
PixelBufferRef bgra(int width, int height, bool opaque) {
  auto b = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b->row(y);
    for (int x = 0; x < width; ++x) {
      const int a = opaque ? 255 : 100 + (x * 155) / std::max(width - 1, 1);
      row[4 * x] = static_cast<uint8_t>((((x / 3 + y / 3) % 2) ? 220 : 30) * a / 255);
      row[4 * x + 1] = static_cast<uint8_t>((y * 255 / std::max(height - 1, 1)) * a / 255);
      row[4 * x + 2] = static_cast<uint8_t>((x * 255 / std::max(width - 1, 1)) * a / 255);
      row[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  // The flag has to agree with the alpha written above; set on a picture with alpha 100, it would
  // promise coverage the pixels do not give.
  b->setOpaque(opaque);
  return b;
}

PixelBufferRef yuv(int width, int height, PixelFormat format, ColorMatrix matrix) {
  auto b = PixelBuffer::make(width, height, format, ColorTags{matrix, ColorPrimaries::bt709, ColorTransfer::bt709});
  for (int y = 0; y < height; ++y) {
    // The luma runs from 16 to 16 + 219 = 235, so it stays inside the video range for either
    // format.
    uint8_t* luma = b->plane(0) + static_cast<ptrdiff_t>(y) * b->bytesPerRow(0);
    for (int x = 0; x < width; ++x) luma[x] = static_cast<uint8_t>(16 + ((x * 3 + y * 5) % 220));
  }
  for (int y = 0; y < b->planeHeight(1); ++y) {
    uint8_t* chroma = b->plane(1) + static_cast<ptrdiff_t>(y) * b->bytesPerRow(1);
    // Rounding up gives an odd width its last chroma pair: 9 luma columns need 5.
    for (int x = 0; x < (width + 1) / 2; ++x) {
      chroma[2 * x] = static_cast<uint8_t>(60 + (x * 9) % 140);
      chroma[2 * x + 1] = static_cast<uint8_t>(190 - (y * 7) % 130);
    }
  }
  return b;
}

Quad picture(Quad::Source source, double w, double h, AffineTransform place, RectF clip) {
  Quad q;
  q.source = std::move(source);
  q.width = w;
  q.height = h;
  q.place = place;
  q.clip = clip;
  return q;
}

}  // namespace

std::vector<QuadParityCase> quadParityCases(int width, int height) {
  const double W = width, H = height;
  const RectF all(0, 0, W, H);
  // Integer division runs left to right, so 100 becomes 33 * 2 / 2 * 2 = 66: about two thirds, and
  // even, so that 4:2:0 chroma halves exactly. The floor of 8 keeps tiny outputs from giving empty
  // sources.
  const int sw = std::max(8, width / 3 * 2 / 2 * 2), sh = std::max(8, height / 3 * 2 / 2 * 2);
  const auto photo = bgra(sw, sh, false);
  const auto opaquePhoto = bgra(sw, sh, true);
  const auto resident = QuadTexture::make(bgra(sw / 2 * 2, sh / 2 * 2, false));
  const auto video709 = yuv(sw, sh, PixelFormat::nv12Video, ColorMatrix::bt709);
  const auto full601 = yuv(sw, sh, PixelFormat::nv12Full, ColorMatrix::bt601);
  const auto fit = AffineTransform::scale(W * 0.7 / sw, H * 0.7 / sh).then(AffineTransform::translation(W * 0.1, H * 0.15));
  const RectF placed = fit.mapRect(RectF(0, 0, sw, sh));
  const Quad backdrop = [&] {
    Quad q;
    q.source = Quad::Solid{{0.05f, 0.1f, 0.3f, 1}};
    q.clip = all;
    return q;
  }();

  std::vector<QuadParityCase> cases;
  auto add = [&](const char* name, std::vector<Quad> quads) {
    cases.push_back({QString::fromUtf8(name), QuadPlan{std::move(quads)}});
  };
  add("empty", {});
  // The offsets 0.3 and 0.6 put edges inside pixels: at width 100 the left edge falls at 20.3, so
  // its column is only partly covered.
  add("solid-fractional-clip", {backdrop, [&] {
        Quad q;
        q.source = Quad::Solid{{0.4f, 0.2f, 0.0f, 0.5f}};
        q.clip = RectF(W * 0.2 + 0.3, H * 0.25 + 0.6, W * 0.5, H * 0.4);
        return q;
      }()});
  add("bgra-scaled", {backdrop, picture(Quad::Buffer{photo}, sw, sh, fit, placed)});
  add("bgra-exact", {backdrop, picture(Quad::Buffer{opaquePhoto}, sw, sh, AffineTransform::translation(3, 2),
                                        RectF(3, 2, sw, sh))});
  // Moving the picture's centre to the origin first makes it turn about its middle, which the last
  // step puts at the centre of the output.
  add("bgra-rotated", {backdrop, picture(Quad::Buffer{photo}, sw, sh,
                                          AffineTransform::translation(-sw / 2.0, -sh / 2.0)
                                              .then(AffineTransform::rotation(0.4))
                                              .then(AffineTransform::translation(W / 2, H / 2)),
                                          all)});
  add("resident", {backdrop, picture(Quad::Resident{resident}, resident->width(), resident->height(),
                                      AffineTransform::scale(1.3, 1.1).then(AffineTransform::translation(2.5, 1.5)),
                                      all)});
  add("yuv-video-709", {picture(Quad::Buffer{video709}, sw, sh, fit, placed)});
  add("yuv-full-601", {backdrop, picture(Quad::Buffer{full601}, sw, sh, fit, placed.insetBy(2.25, 1.5))});
  {
    // The copies are taken once q is complete, so the thin-border case differs from it only in
    // border width (0.05 against 2.5) and the motion case only in its transform.
    Quad q = picture(Quad::Buffer{photo}, sw, sh, fit, placed);
    q.mask = placed.insetBy(1, 1);
    q.radius = std::min(W, H) * 0.1;
    q.border = 2.5;
    q.borderColor = {0.9f, 0.8f, 0.1f, 1};
    q.opacity = 0.8f;
    Quad noBorder = q;
    noBorder.border = 0.05;
    add("mask-border-opacity", {backdrop, q});
    add("mask-thin-border", {backdrop, noBorder});
    Quad moving = q;
    moving.motion = AffineTransform::rotation(-0.1).then(AffineTransform::translation(W * 0.05, -H * 0.03));
    add("motion", {backdrop, moving});
  }
  {
    // A built scene's layout: an opaque picture behind everything at its own
    // size, two opaque pictures side by side over it (one filtered, one
    // 4:2:0), a rounded translucent plate across the first and a half-clear
    // picture across both: what lies under each opaque part is skipped, the
    // rest copied or composed column run by column run.
    const auto wall = QuadTexture::make(bgra(width, height, true));
    const RectF left(W * 0.05, H * 0.1, W * 0.42, H * 0.42), right(W * 0.53, H * 0.1, W * 0.42, H * 0.42);
    const auto into = [&](const RectF& r) {
      return AffineTransform::scale(r.width() / sw, r.height() / sh).then(AffineTransform::translation(r.minX(), r.minY()));
    };
    Quad plate;
    plate.source = Quad::Solid{{0.6f, 0.05f, 0.05f, 0.85f}};
    // The plate covers 40 % to 60 % of the height while left ends at 52 %, so it lies partly on
    // that picture and partly on the wall.
    plate.clip = RectF(W * 0.1, H * 0.4, W * 0.3, H * 0.2);
    plate.mask = plate.clip;
    plate.radius = std::min(W, H) * 0.04;
    const RectF across(W * 0.3 + 0.5, H * 0.3, W * 0.4, H * 0.1);
    add("opaque-side-by-side", {picture(Quad::Resident{wall}, W, H, AffineTransform(), all),
                                picture(Quad::Buffer{opaquePhoto}, sw, sh, into(left), left),
                                picture(Quad::Buffer{video709}, sw, sh, into(right), right), plate,
                                picture(Quad::Buffer{photo}, sw, sh, into(across), across)});
  }
  {
    std::vector<Quad> many{backdrop};
    // Thirteen quads and the backdrop make fourteen, exactly kMaxQuads. i % 3 cycles through the
    // BGRA, video-range and full-range sources.
    for (int i = 0; i < 13; ++i) {
      const double x = W * 0.06 * i, y = H * 0.05 * i;
      Quad q = i % 3 == 0 ? picture(Quad::Buffer{photo}, sw, sh,
                                    AffineTransform::scale(0.3, 0.3).then(AffineTransform::translation(x, y)),
                                    RectF(x, y, sw * 0.3, sh * 0.3))
                          : picture(Quad::Buffer{i % 3 == 1 ? video709 : full601}, sw, sh,
                                    AffineTransform::scale(0.25, 0.25).then(AffineTransform::translation(x + 1.5, y)),
                                    RectF(x + 1.5, y, sw * 0.25, sh * 0.25));
      // Rises from 0.6 to 0.96 at i = 12, so none of these quads fully hides what lies beneath.
      q.opacity = 0.6f + 0.03f * static_cast<float>(i);
      many.push_back(q);
    }
    add("fourteen-quads", std::move(many));
  }
  return cases;
}

}  // namespace pellavo
