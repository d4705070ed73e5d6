// The CPU backend of the quad renderer. Per pixel it computes exactly what the
// GPU kernel computes (premultiplied floats, bilinear sampling, soft clip and
// image edges, rounded masks with borders); the loops are arranged so that
// quads are rejected per row by their bounds and axis-aligned buffer quads at
// whole-pixel offsets read their texels without filtering.

#include "platform/picture/BandWorkers.h"
#include "studio/compositor/QuadRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo {

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

// Colour is already multiplied by alpha. The default is fully clear and changes nothing when laid
// over something.
struct Px {
  float r = 0, g = 0, b = 0, a = 0;
};

inline Px scale(const Px& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
// Premultiplied over: red at alpha 0.25, stored as (0.25, 0, 0, 0.25), on opaque white gives k =
// 0.75 and the result (1, 0.75, 0.75, 1).
inline Px over(const Px& top, const Px& under) {
  const float k = 1 - top.a;
  return {top.r + under.r * k, top.g + under.g * k, top.b + under.b * k, top.a + under.a * k};
}
inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// sRGB encoding of BT.709 video read as linear light (power 1.961, sign kept),
// extended range. A table with linear steps between exact knots: 0 and 1 are
// knots, so black and white come out exact.
class VideoTransfer {
 public:
  // Knot i stands for −1 + i/1024, so 0 sits at index 1024, 1 at 2048 and the last knot, 2, at
  // 3072.
  VideoTransfer() {
    for (int i = 0; i < kCount; ++i) table_[i] = exact(kLow + float(i) / kSteps);
  }
  static float exact(float x) {
    const float lin = std::copysign(std::pow(std::fabs(x), 1.961f), x);
    const float m = std::fabs(lin);
    if (m <= 0.0031308f) return 12.92f * lin;
    return std::copysign(1.055f * std::pow(m, 1.0f / 2.4f) - 0.055f, lin);
  }
  float operator()(float x) const {
    const float f = (x - kLow) * kSteps;
    // The negated test also sends NaN to exact(). Stopping at kCount - 1 keeps table_[i + 1]
    // inside the table.
    if (!(f >= 0) || f >= kCount - 1) return exact(x);
    const int i = static_cast<int>(f);
    const float t = f - i;
    return table_[i] + (table_[i + 1] - table_[i]) * t;
  }

 private:
  static constexpr float kLow = -1.0f;
  static constexpr int kSteps = 1024;
  static constexpr int kCount = 3 * kSteps + 1;  // −1 … 2
  float table_[kCount];
};

const VideoTransfer& videoTransfer() {
  // Built on first use; the language makes this initialisation safe when several bands get here
  // together.
  static const VideoTransfer t;
  return t;
}

struct Prepared {
  QuadRenderer::Uniforms u;
  // As colorAt reads it: 0 is a plain colour, 1 is BGRA that is clear outside its edges, 2 is BGRA
  // with soft edges, and other values are 4:2:0 video.
  int kind = 0;
  const PixelBuffer* pixels = nullptr;  // BGRA (buffer or resident) or 4:2:0
  bool moves = false;
  bool masked = false;
  bool exactTexels = false;  // unscaled at whole-pixel offsets: no filtering needed
};

// Bilinear read of a BGRA plane at texel coordinates (fx, fy) from the top-left
// texel centre; clamp to edge, or transparent outside with `zero`.
inline Px sampleBgra(const PixelBuffer& s, float fx, float fy, bool zero) {
  const int w = s.width(), h = s.height();
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  const float ax = fx - x0f, ay = fy - y0f;
  auto at = [&](int x, int y) -> Px {
    // With `zero`, neighbours outside the picture count as clear, so the edge fades by itself: fx
    // = -0.5 mixes half of nothing with half of column 0.
    if (zero && (x < 0 || y < 0 || x >= w || y >= h)) return {};
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const uint8_t* p = s.row(y) + 4 * x;
    return {p[2] * kInv255, p[1] * kInv255, p[0] * kInv255, p[3] * kInv255};
  };
  const Px a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  auto mix = [&](float p, float q, float r, float t) {
    return (p * (1 - ax) + q * ax) * (1 - ay) + (r * (1 - ax) + t * ax) * ay;
  };
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

inline Px texelBgra(const PixelBuffer& s, int x, int y) {
  x = std::clamp(x, 0, s.width() - 1);
  y = std::clamp(y, 0, s.height() - 1);
  const uint8_t* p = s.row(y) + 4 * x;
  return {p[2] * kInv255, p[1] * kInv255, p[0] * kInv255, p[3] * kInv255};
}

// Bilinear, clamp to edge, of one or two interleaved channels of a plane.
inline void samplePlane(const uint8_t* base, int stride, int w, int h, int channels, float fx, float fy, float* out) {
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  const float ax = fx - x0f, ay = fy - y0f;
  // Beyond an edge both neighbours clamp to the same texel, so the weights no longer matter and
  // the edge value continues outwards.
  const int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
  const int ya = std::clamp(y0, 0, h - 1), yb = std::clamp(y0 + 1, 0, h - 1);
  const uint8_t* ra = base + static_cast<ptrdiff_t>(ya) * stride;
  const uint8_t* rb = base + static_cast<ptrdiff_t>(yb) * stride;
  for (int ch = 0; ch < channels; ++ch) {
    const float top = ra[xa * channels + ch] * (1 - ax) + ra[xb * channels + ch] * ax;
    const float bottom = rb[xa * channels + ch] * (1 - ax) + rb[xb * channels + ch] * ax;
    out[ch] = (top * (1 - ay) + bottom * ay) * kInv255;
  }
}

inline Px yuvAt(const Prepared& q, float u, float v) {
  const PixelBuffer& s = *q.pixels;
  const int lw = s.width(), lh = s.height();
  // The chroma plane has half the size and interleaves Cb and Cr. The same normalised point
  // addresses both planes: u = 0.5 in a 1920 wide picture is 959.5 in luma and 479.5 in chroma.
  // The lower bound of 1 below keeps the clamp range valid when a halved size is 0.
  const int cw = lw / 2, ch = lh / 2;
  float y = 0, c[2] = {0, 0};
  samplePlane(s.plane(0), s.bytesPerRow(0), lw, lh, 1, u * lw - 0.5f, v * lh - 0.5f, &y);
  samplePlane(s.plane(1), s.bytesPerRow(1), std::max(cw, 1), std::max(ch, 1), 2, u * cw - 0.5f, v * ch - 0.5f, c);
  float Y, Cb, Cr;
  // Full range takes luma as it is and centres chroma on 128. Video range stretches luma 16–235 to
  // 0–1 and chroma 16–240 to ±0.5; luma byte 235 gives (235 - 16) / 219 = 1.
  if (q.u.flags[0] > 0.5f) {
    Y = y;
    Cb = c[0] - 128.0f / 255.0f;
    Cr = c[1] - 128.0f / 255.0f;
  } else {
    Y = (255 * y - 16) / 219;
    Cb = (255 * c[0] - 128) / 224;
    Cr = (255 * c[1] - 128) / 224;
  }
  float R, G, B;
  // The first set holds the BT.601 coefficients, the second those of BT.709.
  if (q.u.flags[1] > 0.5f) {
    R = Y + 1.402f * Cr;
    G = Y - 0.344136f * Cb - 0.714136f * Cr;
    B = Y + 1.772f * Cb;
  } else {
    R = Y + 1.5748f * Cr;
    G = Y - 0.187324f * Cb - 0.468124f * Cr;
    B = Y + 1.8556f * Cb;
  }
  // R, G and B may lie outside 0 to 1 here. They are not clipped until toByte, so the transfer has
  // to accept such values.
  const VideoTransfer& t = videoTransfer();
  return {t(R), t(G), t(B), 1};
}

// The colour of one quad at scene point p (y up), before the over.
inline Px colorAt(const Prepared& q, float px, float py) {
  const auto& u = q.u;
  // Clip coverage is the distance to the nearer side plus a half. With a clip from 10 to 20, a
  // centre at 10.5 counts fully, one at 10 counts half and one at 9.5 not at all.
  const float cx = clamp01(std::min(px - u.clip[0], u.clip[2] - px) + 0.5f);
  const float cy = clamp01(std::min(py - u.clip[1], u.clip[3] - py) + 0.5f);
  const float cover = cx * cy;
  if (cover <= 0) return {};
  Px c;
  if (q.kind == 0) {
    c = {u.color[0], u.color[1], u.color[2], u.color[3]};
  } else {
    // The inverse placement takes the scene point back into the source's own units, still with y
    // up.
    const float qx = u.inv0[0] * px + u.inv0[2] * py + u.inv1[0];
    const float qy = u.inv0[1] * px + u.inv0[3] * py + u.inv1[1];
    const float sw = u.inv1[2], sh = u.inv1[3];
    // A quad without pixels or with an empty source draws nothing; the negated comparisons catch
    // NaN sizes too.
    if (!q.pixels || !(sw > 0) || !(sh > 0)) return {};
    // Normalised source point; sources keep their first row at the top.
    const float nu = qx / sw, nv = 1 - qy / sh;
    // Texel centres lie at half positions, so subtracting 0.5 makes whole numbers fall on centres,
    // as the samplers expect.
    const float fx = nu * q.pixels->width() - 0.5f, fy = nv * q.pixels->height() - 0.5f;
    if (q.kind == 1) {
      c = sampleBgra(*q.pixels, fx, fy, true);
    } else {
      const float tx = clamp01(qx + 0.5f) * clamp01(sw - qx + 0.5f);
      const float ty = clamp01(qy + 0.5f) * clamp01(sh - qy + 0.5f);
      // The return multiplies by cover, so dividing here makes the total the smaller of edge and
      // clip coverage instead of their product. Where clip and picture edge coincide at 0.5 each,
      // a is 1 and the result 0.5; a plain product would give 0.25 and a thin dark seam.
      const float a = std::min(tx * ty, cover) / std::max(cover, 1e-4f);
      if (q.kind == 2) {
        c = q.exactTexels ? texelBgra(*q.pixels, static_cast<int>(std::lround(fx)), static_cast<int>(std::lround(fy)))
                          : sampleBgra(*q.pixels, fx, fy, false);
        c = scale(c, a);
      } else {
        const Px rgb = yuvAt(q, nu, nv);
        c = {rgb.r * a, rgb.g * a, rgb.b * a, a};
      }
    }
  }
  if (q.masked) {
    // Signed distance to a rounded rectangle given by centre and half size, negative inside. With
    // half width 50, radius 10 and a point 45 right of the centre at mid height, dx is 5, the
    // corner term is 5 and d = 5 - 10 = -5, five units inside.
    const float r = u.params[0];
    const float dx = std::fabs(px - u.mask[0]) - (u.mask[2] - r);
    const float dy = std::fabs(py - u.mask[1]) - (u.mask[3] - r);
    const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - r;
    c = scale(c, clamp01(0.5f - d));
    const float bw = u.params[1];
    if (bw > 0.05f) {
      // The border lies inside the edge, from d = -bw to 0, with soft flanks. For bw = 2, d = -1
      // gives full strength and d = -3 gives none.
      const float s = clamp01(0.5f - d) * clamp01(0.5f + d + bw);
      const Px b{u.borderColor[0] * s, u.borderColor[1] * s, u.borderColor[2] * s, u.borderColor[3] * s};
      c = over(b, c);
    }
  }
  // Scaling all four channels together keeps the colour premultiplied.
  return scale(c, u.params[2] * cover);
}

inline uint8_t toByte(float v) { return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f); }

}  // namespace

// Every false return comes before the first write, so a refused plan leaves the target as it was.
// On success the top-left width by height pixels are overwritten, including those no quad covers,
// which become clear.
bool QuadRenderer::draw(const QuadPlan& plan, PixelBuffer& target, int width, int height, BandWorkers& workers) {
  if (static_cast<int>(plan.quads.size()) > kMaxQuads) return false;
  if (target.format() != PixelFormat::bgra || width <= 0 || height <= 0 || target.width() < width ||
      target.height() < height)
    return false;
  std::vector<Prepared> quads;
  quads.reserve(plan.quads.size());
  for (const Quad& quad : plan.quads) {
    const auto u = uniforms(quad, height);
    if (!u) return false;
    Prepared p;
    p.u = *u;
    p.kind = static_cast<int>(u->params[3]);
    p.moves = u->flags[3] > 0.5f;
    p.masked = u->flags[2] > 0.5f;
    if (const auto* b = std::get_if<Quad::Buffer>(&quad.source)) {
      p.pixels = b->buffer.get();
      if (!p.pixels) return false;
      // Exact texels when the source is drawn at its own size at whole-pixel offsets.
      p.exactTexels = p.kind == 2 && quad.width == p.pixels->width() && quad.height == p.pixels->height() &&
                      quad.place.isIntegerTranslation();
    } else if (const auto* r = std::get_if<Quad::Resident>(&quad.source)) {
      // Unlike a missing buffer, a resident source without a texture does not fail the draw;
      // colorAt returns clear for its null pixels.
      p.pixels = r->texture ? r->texture->pixels().get() : nullptr;
    }
    quads.push_back(p);
  }

  // Bands write to separate rows and share the prepared quads read-only. The lambda holds
  // references to locals of draw, so run must not return before the last band is done.
  workers.run(height, 32, [&](int begin, int end) {
    // Kept per thread to save an allocation per band; assign fits it to this call's width, which
    // may differ from the last one.
    thread_local std::vector<Px> acc;
    acc.assign(static_cast<size_t>(width), Px{});
    for (int y = begin; y < end; ++y) {
      std::fill(acc.begin(), acc.end(), Px{});
      const float pixY = y + 0.5f;
      for (const Prepared& q : quads) {
        const auto& b = q.u.bounds;
        if (pixY < b[1] || pixY > b[3]) continue;
        // First and last columns whose centres lie within the bounds: from 10.2 to 20.2 these are
        // columns 10 and 19, with centres 10.5 and 19.5. The result is then cut to the target.
        const int x0 = std::max(0, static_cast<int>(std::ceil(b[0] - 0.5f)));
        const int x1 = std::min(width - 1, static_cast<int>(std::floor(b[2] - 0.5f)));
        // Rows count down from the top while colorAt wants y up: at height 100, row 0 becomes
        // 99.5.
        const float sy = height - pixY;
        for (int x = x0; x <= x1; ++x) {
          float px = x + 0.5f, py = sy;
          // Motion is applied to the sampling point after the bounds test, so the bounds have to
          // describe the quad where it appears on the target.
          if (q.moves) {
            const auto& m = q.u.motion0;
            const float mx = m[0] * px + m[2] * py + q.u.motion1[0];
            const float my = m[1] * px + m[3] * py + q.u.motion1[1];
            px = mx;
            py = my;
          }
          const Px c = colorAt(q, px, py);
          // Alpha alone would not be enough to skip: over() still adds colour when alpha is 0.
          if (c.a == 0 && c.r == 0 && c.g == 0 && c.b == 0) continue;
          // Quads are laid down in plan order, so later ones end up on top.
          acc[x] = over(c, acc[x]);
        }
      }
      uint8_t* out = target.row(y);
      for (int x = 0; x < width; ++x) {
        const Px& c = acc[x];
        out[4 * x + 0] = toByte(c.b);
        out[4 * x + 1] = toByte(c.g);
        out[4 * x + 2] = toByte(c.r);
        out[4 * x + 3] = toByte(c.a);
      }
    }
  });
  return true;
}

}  // namespace pellavo
