/*
 * Builds a list of named pictures from synthetic sources, so that two evaluators can draw the same
 * graphs and have their pixels compared. The sources (a partly transparent photo, two-plane video,
 * a colour cube and a noise tile) come from fixed formulas without clock or random input, so a
 * case keeps its content from run to run. Some results are fed on as inputs to later cases, which
 * makes chains of kernels part of the check. A lookup by name builds the whole list and picks one
 * entry, and the comparison reduces two finished buffers to one number.
 */
#include "platform/gpu/PictureParityCases.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pellavo {

namespace {

// A busy, partly transparent picture: colour ramps, a checker and soft alpha.
PixelBufferRef photo(int width, int height) {
  auto b = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b->row(y);
    for (int x = 0; x < width; ++x) {
      // Alpha climbs from 120 at the left edge to 255 at the right; the max() keeps a picture one
      // pixel wide or high from dividing by zero.
      const int a = 120 + (x * 135) / std::max(width - 1, 1);
      // Each colour is scaled by alpha, so the pixels are premultiplied. At width 61 and x = 30, a
      // is 187 and the ramp gives 127, stored as 127 * 187 / 255 = 93.
      const int r = ((x * 255) / std::max(width - 1, 1)) * a / 255;
      const int g = ((y * 255) / std::max(height - 1, 1)) * a / 255;
      // The checker has cells of 4 × 4 pixels, which gives filters hard edges to work on.
      const int bl = (((x / 4 + y / 4) % 2) ? 230 : 40) * a / 255;
      row[4 * x] = static_cast<uint8_t>(bl);
      row[4 * x + 1] = static_cast<uint8_t>(g);
      row[4 * x + 2] = static_cast<uint8_t>(r);
      row[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  return b;
}

// Fills both planes with the same byte pattern whatever the format and matrix, so the tags alone
// decide how the bytes become colours.
PixelBufferRef video(int width, int height, PixelFormat format, ColorMatrix matrix) {
  auto b = PixelBuffer::make(width, height, format, ColorTags{matrix, ColorPrimaries::bt709, ColorTransfer::bt709});
  for (int y = 0; y < height; ++y) {
    uint8_t* luma = b->plane(0) + static_cast<ptrdiff_t>(y) * b->bytesPerRow(0);
    // The remainder stays within 0 to 219, so luma runs from 16 to 235 and remains in video range.
    for (int x = 0; x < width; ++x) luma[x] = static_cast<uint8_t>(16 + ((x + 2 * y) * 7) % 220);
  }
  for (int y = 0; y < b->planeHeight(1); ++y) {
    uint8_t* chroma = b->plane(1) + static_cast<ptrdiff_t>(y) * b->bytesPerRow(1);
    // Chroma pairs are half as many as the pixels, rounded up: a width of 61 needs 31 pairs, the
    // last one serving a single column.
    for (int x = 0; x < (width + 1) / 2; ++x) {
      chroma[2 * x] = static_cast<uint8_t>(40 + (x * 11) % 180);
      chroma[2 * x + 1] = static_cast<uint8_t>(200 - (y * 13) % 170);
    }
  }
  return b;
}

// A small colour cube that warms and crushes a little (red fastest).
std::shared_ptr<const float> warmCube(int n) {
  // Holds n * n * n entries of four floats. n must be at least 2, because the step between entries
  // is 1 / (n - 1).
  auto cube = std::make_shared<std::vector<float>>();
  for (int b = 0; b < n; ++b) {
    for (int g = 0; g < n; ++g) {
      for (int r = 0; r < n; ++r) {
        const float k = 1.0f / static_cast<float>(n - 1);
        // Red is lifted and capped: with n = 8 the entry r = 6 gives about 0.973, while r = 7
        // would give 1.13 and is held at 1. Green is squared and blue scaled by 0.8, so swapped
        // axes would show as a different colour.
        cube->insert(cube->end(), {std::min(r * k * 1.1f + 0.03f, 1.0f), g * k * g * k, b * k * 0.8f, 1});
      }
    }
  }
  // The returned pointer aims at the floats but shares ownership of the vector, so the storage
  // lives as long as the last user.
  return std::shared_ptr<const float>(cube, cube->data());
}

// A fixed noise tile standing in for the looks' grain texture.
std::shared_ptr<const uint8_t> noiseTile() {
  auto tile = std::make_shared<std::vector<uint8_t>>(256 * 256 * 4);
  // The shift-and-xor generator needs a non-zero start, since zero would map to itself for ever.
  // The fixed start makes the tile identical on each call.
  uint32_t x = 2463534242u;
  for (size_t i = 0; i < tile->size(); ++i) {
    // The generator also steps for the alpha bytes, whose value is then replaced by 255. The other
    // bytes take its top eight bits and land between 96 and 159.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    (*tile)[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(96 + (x >> 24) % 64);
  }
  return std::shared_ptr<const uint8_t>(tile, tile->data());
}

// Kernels that need fewer inputs leave the second and third picture empty. Parameters not listed
// by the caller are zero, as the array is filled from a shorter list.
Picture lookKernel(const Picture& p, pictureop::LookKernel::Kind kind, const RectF& frame, std::array<float, 8> params,
                   const Picture& second = Picture(), const Picture& third = Picture()) {
  pictureop::LookKernel k;
  k.kind = kind;
  k.frame = frame;
  k.params = params;
  k.grain = noiseTile();
  return p.lookKernel(k, second, third);
}

}  // namespace

std::vector<PictureParityCase> pictureParityCases(int width, int height) {
  const double w = width, h = height;
  const RectF all(0, 0, w, h);
  const Picture image = Picture::fromBuffer(photo(width, height));
  const Picture backdrop = Picture::color({0.1, 0.3, 0.6, 1}).cropped(all);
  const Picture disc = Picture::radialGradient({w * 0.5, h * 0.5}, 0, {1, 1, 1, 1}, std::min(w, h) * 0.45,
                                               {0, 0, 0, 0});
  const RectF box(w * 0.15, h * 0.2, w * 0.6, h * 0.55);
  std::vector<PictureParityCase> cases;
  // Every case is drawn over the same rectangle, also where its picture is smaller, larger or
  // empty, so the area outside a picture is compared too.
  auto add = [&](const char* name, Picture p) { cases.push_back({QString::fromUtf8(name), std::move(p), all}); };

  add("empty", Picture());
  add("color", Picture::color({0.9, 0.4, 0.2, 0.7}));
  add("buffer", image);
  add("nv12-video-709", Picture::fromBuffer(video(width, height, PixelFormat::nv12Video, ColorMatrix::bt709)));
  add("nv12-full-601", Picture::fromBuffer(video(width, height, PixelFormat::nv12Full, ColorMatrix::bt601)));
  add("linear-gradient", Picture::linearGradient({w * 0.1, h * 0.2}, {1, 0, 0, 1}, {w * 0.9, h * 0.7}, {0, 0, 1, 0.5}));
  add("radial-gradient", disc);
  add("rounded-rectangle", Picture::roundedRectangle(box, h * 0.12, {0.2, 0.8, 0.3, 0.9}));
  add("rounded-stroke", Picture::roundedRectangleStroke(box, h * 0.12, 3.5, {1, 1, 0.2, 1}));
  // The added 0.3 puts the left edge between pixels: at width 61 it falls at 12.5, so partial
  // coverage of the edge is compared as well.
  add("crop", image.cropped(RectF(w * 0.2 + 0.3, h * 0.1, w * 0.5, h * 0.6)));
  // The edges of an inner cut repeated over the whole picture, and the
  // filters of a hidden area reading past a picture's edge.
  add("clamp", image.cropped(RectF(w * 0.25 + 0.3, h * 0.3, w * 0.4, h * 0.35)).clampedToExtent());
  add("clamp-filters", image.clampedToExtent().pixellated({w * 0.1, h * 0.1}, 5).gaussianBlurred(3).cropped(all));
  add("translate-whole", image.translated(5, -3));
  add("transform-linear", image.transformed(AffineTransform::rotation(0.3).then(AffineTransform::scale(0.8, 0.9))
                                                .then(AffineTransform::translation(w * 0.2, h * 0.05))));
  // Half and quarter pixel offsets fall between source pixels, unlike the whole-pixel shift above.
  add("transform-fraction", image.translated(0.5, 0.25));
  add("lanczos-up", image.lanczosScaled(1.3));
  add("lanczos-down", image.lanczosScaled(0.6));
  add("lanczos-reduce", image.lanczosScaled(0.3, 1.2));
  add("over", image.compositedOver(backdrop));
  add("blend-mask", image.blendedWithMask(disc.cropped(all), backdrop));
  add("blend-alpha-mask", image.blendedWithAlphaMask(Picture::roundedRectangle(box, 8, {1, 1, 1, 0.8}), backdrop));
  add("blend-no-background", image.blendedWithMask(Picture::roundedRectangle(box, 6, {1, 1, 1, 1}), Picture()));
  add("dissolve", image.dissolved(backdrop, 0.35));
  add("color-matrix", image.colorMatrix(PictureColorMatrix{
                          {{{0.5, 0.3, 0.2, 0}, {0.1, 0.9, 0, 0}, {0, 0.2, 0.7, 0}, {0, 0, 0, 0.9}}}, {0.05, 0, -0.02, 0}}));
  add("alpha", image.multipliedAlpha(0.6));
  add("srgb-to-linear", image.srgbToLinear());
  add("linear-to-srgb", image.linearToSrgb());
  add("color-controls", image.colorControls(1.4, 0.05, 1.2));
  add("vignette", image.vignetted({w * 0.5, h * 0.5}, std::min(w, h) * 0.6, 0.7, 0.5));
  add("color-split", image.colorSplit(4));
  // Covers a negative, fractional shift on a picture whose own edges lie inside the drawn area.
  add("color-split-fraction", image.cropped(RectF(w * 0.2, h * 0.1, w * 0.6, h * 0.7)).colorSplit(-2.5));
  add("gaussian-small", image.gaussianBlurred(2.5));
  add("gaussian-shrunk", image.gaussianBlurred(12));
  add("box-blur", image.boxBlurred(3));
  // One pixel at (2, 3), the rest transparent.
  add("area-average", image.areaAverage(RectF(2, 3, w * 0.5, h * 0.5)));
  add("pixellate", image.pixellated({w * 0.3, h * 0.4}, 6));
  // The length counts floats, 8 * 8 * 8 entries of 4 = 2048, and must change together with the
  // size given to warmCube.
  add("color-cube", image.colorCube(warmCube(8), 8 * 8 * 8 * 4, 8));
  using Kind = pictureop::LookKernel::Kind;
  const Picture soft = image.gaussianBlurred(2).cropped(all);
  add("look-finish", lookKernel(image, Kind::finish, all, {0.3f, 0.6f, 1.05f, 37.5f, 0.75f, 17.25f, 203.5f}));
  // Serves as a case of its own and, blurred twice, as the second and third input of the light
  // kernel below.
  const Picture highlights = lookKernel(image, Kind::highlights, all, {0.5f});
  add("look-highlights", highlights);
  add("look-light", lookKernel(image, Kind::light, all, {0.8f, 0.6f, 1, 0.9f, 0.7f}, highlights.gaussianBlurred(2),
                               highlights.gaussianBlurred(4).cropped(all)));
  add("look-skin", lookKernel(image, Kind::skin, all, {0.9f}, soft));
  // The cast is required: a double that is not a constant may not narrow to float inside a braced
  // list.
  add("look-vhs",
      lookKernel(image, Kind::vhs, all, {42.5f, 0.8f, static_cast<float>(h / 3.2)}, soft, soft.translated(2, 0)));
  // The person-matte kernels over the photo, a soft alpha and small averages.
  {
    using MK = pictureop::MatteKernel::Kind;
    // Inputs are passed by position, so their order in each call is part of what the kernel
    // computes. The two parameters not offered here stay zero.
    auto mk = [&](MK kind, std::initializer_list<Picture> in, float p0 = 0, float p1 = 0) {
      pictureop::MatteKernel k;
      k.kind = kind;
      k.params = {p0, p1, 0, 0};
      return Picture::matteKernel(k, in, all);
    };
    // Laying the white disc over opaque black moves its fade into the colour channels: bright in
    // the middle, black outside, with alpha 1 throughout.
    const Picture alpha = disc.compositedOver(Picture::color({0, 0, 0, 1})).cropped(all);
    const Picture plate = backdrop.compositedOver(image.colorControls(0.5, 0, 1)).cropped(all);
    // An average is a single pixel, so its edge is repeated to let a kernel read the same colour
    // at any position.
    const Picture avgF = image.areaAverage(all).clampedToExtent();
    const Picture avgP = plate.areaAverage(all).clampedToExtent();
    // The two weighted pictures are blurred, cut back to the frame and passed to the later
    // kernels, so a difference here carries on into those cases.
    const Picture fw = mk(MK::fWeigh, {image, alpha});
    const Picture bw = mk(MK::bWeigh, {image, alpha});
    add("matte-weigh", fw);
    add("matte-normalize", mk(MK::wNormalize, {bw.gaussianBlurred(3).cropped(all)}));
    add("matte-solve", mk(MK::fbSolve, {image, alpha, fw.gaussianBlurred(3).cropped(all), bw.gaussianBlurred(3).cropped(all)}));
    add("matte-wrap", mk(MK::lightWrap, {fw, backdrop, fw.gaussianBlurred(4).cropped(all)}));
    add("matte-light", mk(MK::lightMatch, {fw, Picture::color({0.7, 0.5, 0.3, 1}), avgF}, 1));
    // No plate gate here: it divides by the squared distance of two blurred
    // colours, which the GL side reads from 8-bit textures, so a few pixels
    // where that distance is tiny move by up to 9 levels at some sizes.
    add("matte-stat", mk(MK::plateStat, {image, plate, alpha, avgF, avgP}, 0.004f));
    add("matte-luma", mk(MK::absLuma, {image, plate}));
    add("matte-grain", mk(MK::filmGrain, {image}, 0.01f, 17));
  }
  // Chains blur, colour, compositing, dissolve and vignette, so that rounding differences of
  // several steps can add up in one picture.
  add("graph", image.gaussianBlurred(3)
                   .colorControls(0.6, 0, 1)
                   .compositedOver(backdrop)
                   .dissolved(Picture::roundedRectangle(box, 10, {1, 0.5, 0, 1}).compositedOver(backdrop), 0.5)
                   .vignetted({w * 0.4, h * 0.6}, w * 0.5, 0.5, 0.6));
  return cases;
}

// Builds all the cases on each call. An unknown name is no error: it gives an empty picture under
// that name, so a misspelt one still draws.
PictureParityCase pictureParityCase(const QString& name, int width, int height) {
  for (auto& c : pictureParityCases(width, height)) {
    if (c.name == name) return c;
  }
  return {name, Picture(), RectF(0, 0, width, height)};
}

// The 256 lies above the largest possible byte difference of 255, so buffers of unequal size fail
// any sensible tolerance. Both buffers must have four bytes per pixel; the bytes are subtracted as
// int, so 3 against 250 counts as 247.
int maxChannelDifference(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 256;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uint8_t* p = a.row(y);
    const uint8_t* q = b.row(y);
    for (int i = 0; i < a.width() * 4; ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
  }
  return worst;
}

}  // namespace pellavo
