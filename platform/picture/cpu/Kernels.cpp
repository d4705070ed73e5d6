/*
 * Runs the pixel loops of the CPU renderer over raster views: fills, copies, mixes, masks,
 * gradients, colour operations and conversions, plus wrappers that hand pixels to pixman. Pixels
 * are premultiplied, stored as BGRA bytes or RGBA floats, and many kernels have a separate path
 * for each. The general route loads a row as floats into a scratch buffer, edits it there and
 * stores it back, where storeRow restores the premultiplied limits. That scratch row is shared by
 * the kernels on a thread, so one kernel must not start another while it still needs its row. Many
 * public functions just forward to a body of the same name ending in Cloned.
 */
#include "platform/picture/cpu/Kernels.h"

#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Simd.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pellavo::cpu {

namespace {

// Adding a half before the truncating cast rounds to nearest, and the limits are applied after
// scaling: 0.5 becomes 128, and 1.2 becomes 255.
inline uint8_t toByte(float v) {
  v = v * 255.0f + 0.5f;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// a·k/255 rounded, for bytes.
inline uint8_t mul255(uint32_t a, uint32_t k) {
  // Divides by 255 with shifts alone. For 200 and 128, t is 25728, adding t >> 8 gives 25828, and
  // the last shift yields 100, where the true quotient is 100.39. A weight of 255 returns the byte
  // unchanged.
  const uint32_t t = a * k + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// Process-wide: a thread's own scratch rows, so a kernel allocates nothing per frame.
thread_local std::vector<float> rowBuffer;

// The buffer grows and is not shrunk, and it keeps whatever the last user left in it, so callers
// must write before they read. A later, wider request on the same thread may move it and
// invalidate the pointer returned here.
float* rowFloats(int width) {
  const size_t n = static_cast<size_t>(std::max(width, 1)) * 4;
  if (rowBuffer.size() < n) rowBuffer.resize(n);
  return rowBuffer.data();
}

// Straight colour of one premultiplied pixel.
inline void unpremultiply(const float* p, float& r, float& g, float& b, float& a) {
  a = p[3];
  // Zero alpha has no recoverable colour, so it gives black instead of a division by zero. The
  // quotients are not clamped: a channel larger than its alpha comes out above 1.
  if (a > 0) {
    const float inv = 1.0f / a;
    r = p[0] * inv;
    g = p[1] * inv;
    b = p[2] * inv;
  } else {
    r = g = b = 0;
  }
}

inline void premultiply(float* p, float r, float g, float b, float a) {
  // Clamping the straight colour before multiplying is what keeps each channel at or below alpha:
  // 1.4 at alpha 0.5 is stored as 0.5, not 0.7.
  a = clamp01(a);
  p[0] = clamp01(r) * a;
  p[1] = clamp01(g) * a;
  p[2] = clamp01(b) * a;
  p[3] = a;
}

// Runs fn on each row in place: fn gets the scratch row as premultiplied RGBA floats, its width
// and the row's y in picture coordinates. As the row lives in the thread's scratch buffer, fn must
// not call anything that uses rowFloats.
template <class Fn>
void forEachRow(const RasterView& v, Fn&& fn) {
  const int width = v.rect.width();
  float* row = rowFloats(width);
  for (int y = v.rect.y0; y < v.rect.y1; ++y) {
    loadRow(v, y, row);
    fn(row, width, y);
    storeRow(v, y, row);
  }
}

}  // namespace

void clearView(const RasterView& v) {
  const size_t bytes = static_cast<size_t>(v.rect.width()) * v.bpp();
  // Row by row, because the stride may be larger than the row; the bytes between rows stay as they
  // are. Zero bytes are also 0.0f, so one memset serves both formats.
  for (int j = 0; j < v.rect.height(); ++j) std::memset(v.data + j * v.stride, 0, bytes);
}

void fillView(const RasterView& v, Rgba c) {
  const int width = v.rect.width();
  if (v.format == RasterFormat::bgra8) {
    const uint8_t px[4] = {toByte(c.b), toByte(c.g), toByte(c.r), toByte(c.a)};
    uint32_t word;
    // Built through memory, so the bytes land in B, G, R, A order whatever the machine's byte
    // order, and a row can be filled a word at a time.
    std::memcpy(&word, px, 4);
    for (int j = 0; j < v.rect.height(); ++j) {
      auto* row = reinterpret_cast<uint32_t*>(v.data + j * v.stride);
      std::fill(row, row + width, word);
    }
  } else {
    for (int j = 0; j < v.rect.height(); ++j) {
      auto* row = reinterpret_cast<float*>(v.data + j * v.stride);
      for (int x = 0; x < width; ++x) {
        // Floats are stored as given, while the byte path limits them to 0 to 1 in toByte.
        row[4 * x] = c.r;
        row[4 * x + 1] = c.g;
        row[4 * x + 2] = c.b;
        row[4 * x + 3] = c.a;
      }
    }
  }
}

void copyView(const RasterView& src, const RasterView& dst) {
  const size_t bytes = static_cast<size_t>(dst.rect.width()) * dst.bpp();
  for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
    // dst's rectangle decides what is copied. src has to cover it and share its format, since raw
    // bytes move without conversion, and the two rows must not overlap because this is memcpy.
    std::memcpy(dst.at(dst.rect.x0, y), src.at(dst.rect.x0, y), bytes);
  }
}

namespace {
PELLAVO_SIMD_CLONES void scaleViewCloned(const RasterView& v, float k) {
  // This kernel fades and does not brighten: a factor of 1 or more leaves the view untouched.
  if (k >= 1) return;
  const int width = v.rect.width();
  if (v.format == RasterFormat::bgra8) {
    // The factor becomes a whole weight out of 255, so 0.5 is applied as 128. Alpha is scaled
    // along with the colour, as premultiplied pixels require.
    const uint32_t kk = static_cast<uint32_t>(std::lround(clamp01(k) * 255));
    for (int j = 0; j < v.rect.height(); ++j) {
      uint8_t* row = v.data + j * v.stride;
      for (int i = 0; i < width * 4; ++i) row[i] = mul255(row[i], kk);
    }
  } else {
    for (int j = 0; j < v.rect.height(); ++j) {
      auto* row = reinterpret_cast<float*>(v.data + j * v.stride);
      for (int i = 0; i < width * 4; ++i) row[i] *= k;
    }
  }
}
}  // namespace
void scaleView(const RasterView& v, float k) {
  scaleViewCloned(v, k);
}

void loadRow(const RasterView& v, int y, float* out) {
  const int width = v.rect.width();
  if (v.format == RasterFormat::bgra8) {
    // The row comes out as R, G, B, A whatever the view's format. out needs room for four floats
    // for each pixel of the view's full width.
    bytesToFloats(v.rowAt(y), width, out);
  } else {
    // 16 bytes are the four floats of a pixel; float rows already have the working layout.
    std::memcpy(out, v.rowAt(y), static_cast<size_t>(width) * 16);
  }
}

namespace {
PELLAVO_SIMD_CLONES void storeRowCloned(const RasterView& v, int y, const float* in) {
  const int width = v.rect.width();
  // Written as plain selects so that the compiler turns the loop into SIMD.
  if (v.format == RasterFormat::bgra8) {
    uint8_t* row = v.rowAt(y);
    for (int x = 0; x < width; ++x) {
      const float* p = in + 4 * x;
      // Alpha is limited to 0 to 1 first, because it is the upper limit for the colours below. A
      // red of 0.8 at alpha 0.5 is stored as 0.5, so a kernel that overshoots still leaves a valid
      // premultiplied pixel.
      float a = p[3];
      a = a < 0.0f ? 0.0f : a;
      a = a > 1.0f ? 1.0f : a;
      float r = p[0], g = p[1], b = p[2];
      r = r < 0.0f ? 0.0f : r;
      g = g < 0.0f ? 0.0f : g;
      b = b < 0.0f ? 0.0f : b;
      r = r > a ? a : r;
      g = g > a ? a : g;
      b = b > a ? a : b;
      // The half rounds to nearest, and after the limits above the sum lies between 0.5 and 255.5,
      // so neither cast can overflow.
      row[4 * x + 0] = static_cast<uint8_t>(static_cast<int>(b * 255.0f + 0.5f));
      row[4 * x + 1] = static_cast<uint8_t>(static_cast<int>(g * 255.0f + 0.5f));
      row[4 * x + 2] = static_cast<uint8_t>(static_cast<int>(r * 255.0f + 0.5f));
      row[4 * x + 3] = static_cast<uint8_t>(static_cast<int>(a * 255.0f + 0.5f));
    }
  } else {
    auto* row = reinterpret_cast<float*>(v.rowAt(y));
    for (int x = 0; x < width; ++x) {
      const float* p = in + 4 * x;
      float a = p[3];
      a = a < 0.0f ? 0.0f : a;
      a = a > 1.0f ? 1.0f : a;
      for (int c = 0; c < 3; ++c) {
        float value = p[c] < 0.0f ? 0.0f : p[c];
        row[4 * x + c] = value > a ? a : value;
      }
      row[4 * x + 3] = a;
    }
  }
}
}  // namespace
void storeRow(const RasterView& v, int y, const float* in) {
  storeRowCloned(v, y, in);
}

namespace {
// Moves dst towards other by a weight: 0 keeps dst and full weight gives other. When a mask is
// given it supplies the weight by itself, and constant is not multiplied in.
PELLAVO_SIMD_CLONES void lerpViewCloned(const RasterView& dst, const RasterView& other, const uint8_t* mask,
                                        ptrdiff_t maskStride, float constant) {
  const int width = dst.rect.width();
  const uint16_t ck = static_cast<uint16_t>(std::lround(clamp01(constant) * 255));
  // Byte rows are mixed a byte at a time in 16-bit lanes (a·k + 128 and its
  // correction stay below 2^16), so the loops become vector code; a mask is
  // first spread to one weight per byte.
  thread_local std::vector<uint8_t> spread;
  // Grows to the widest row met on this thread. Each row fills its part before reading it, so
  // leftovers from earlier calls do no harm.
  if (mask && dst.format == RasterFormat::bgra8 && spread.size() < static_cast<size_t>(width) * 4)
    spread.resize(static_cast<size_t>(width) * 4);
  for (int j = 0; j < dst.rect.height(); ++j) {
    // Mask rows run from the top of the picture down while y grows upwards, so mask row 0 belongs
    // to y1 - 1. roundedCoverage lays out its rows the same way.
    const int y = dst.rect.y1 - 1 - j;
    const uint8_t* m = mask ? mask + j * maskStride : nullptr;
    if (dst.format == RasterFormat::bgra8) {
      uint8_t* d = dst.rowAt(y);
      // other is addressed by picture coordinates, so it may be larger than dst, but it must cover
      // dst's rectangle and have the same format.
      const uint8_t* o = other.at(dst.rect.x0, y);
      const int n = 4 * width;
      if (m) {
        uint8_t* w = spread.data();
        for (int x = 0; x < width; ++x) w[4 * x] = w[4 * x + 1] = w[4 * x + 2] = w[4 * x + 3] = m[x];
        for (int i = 0; i < n; ++i) {
          const uint16_t a = static_cast<uint16_t>(d[i] * (255 - w[i]) + 128);
          const uint16_t b = static_cast<uint16_t>(o[i] * w[i] + 128);
          // The two products are rounded apart and then added. The sum cannot pass 255: with both
          // bytes at 255 the products are exactly 255 - w and w, and smaller bytes give no more.
          d[i] = static_cast<uint8_t>(((a + (a >> 8)) >> 8) + ((b + (b >> 8)) >> 8));
        }
      } else {
        const uint16_t kd = static_cast<uint16_t>(255 - ck);
        for (int i = 0; i < n; ++i) {
          const uint16_t a = static_cast<uint16_t>(d[i] * kd + 128);
          const uint16_t b = static_cast<uint16_t>(o[i] * ck + 128);
          d[i] = static_cast<uint8_t>(((a + (a >> 8)) >> 8) + ((b + (b >> 8)) >> 8));
        }
      }
    } else {
      auto* d = reinterpret_cast<float*>(dst.rowAt(y));
      const auto* o = reinterpret_cast<const float*>(other.at(dst.rect.x0, y));
      for (int x = 0; x < width; ++x) {
        // The float path uses constant as given, without the limits the byte path puts on it.
        const float w = m ? m[x] / 255.0f : constant;
        for (int c = 0; c < 4; ++c) d[4 * x + c] = d[4 * x + c] * (1 - w) + o[4 * x + c] * w;
      }
    }
  }
}
}  // namespace
void lerpView(const RasterView& dst, const RasterView& other, const uint8_t* mask, ptrdiff_t maskStride,
              float constant) {
  lerpViewCloned(dst, other, mask, maskStride, constant);
}

namespace {
PELLAVO_SIMD_CLONES void multiplyByMaskCloned(const RasterView& dst, const uint8_t* mask, ptrdiff_t maskStride) {
  const int width = dst.rect.width();
  for (int j = 0; j < dst.rect.height(); ++j) {
    // Mask row j goes with row j of the view in memory order, not with a y coordinate.
    const uint8_t* m = mask + j * maskStride;
    if (dst.format == RasterFormat::bgra8) {
      uint8_t* d = dst.data + j * dst.stride;
      for (int x = 0; x < width; ++x) {
        const uint32_t w = m[x];
        // Full coverage would give the same bytes back, so the pixel is skipped. Alpha is scaled
        // together with the colours, which keeps the pixel premultiplied.
        if (w == 255) continue;
        for (int c = 0; c < 4; ++c) d[4 * x + c] = mul255(d[4 * x + c], w);
      }
    } else {
      auto* d = reinterpret_cast<float*>(dst.data + j * dst.stride);
      for (int x = 0; x < width; ++x) {
        const float w = m[x] / 255.0f;
        for (int c = 0; c < 4; ++c) d[4 * x + c] *= w;
      }
    }
  }
}
}  // namespace
void multiplyByMask(const RasterView& dst, const uint8_t* mask, ptrdiff_t maskStride) {
  multiplyByMaskCloned(dst, mask, maskStride);
}

namespace {
PELLAVO_SIMD_CLONES void fillWithCoverageCloned(const RasterView& dst, Rgba c, const uint8_t* mask,
                                                ptrdiff_t maskStride) {
  const int width = dst.rect.width();
  // The colour is turned into bytes once and then scaled by each pixel's coverage. The destination
  // is overwritten, not blended: coverage 0 writes a transparent pixel and 255 writes the colour
  // exactly.
  const uint8_t px[4] = {toByte(c.b), toByte(c.g), toByte(c.r), toByte(c.a)};
  for (int j = 0; j < dst.rect.height(); ++j) {
    const uint8_t* m = mask + j * maskStride;
    if (dst.format == RasterFormat::bgra8) {
      uint8_t* d = dst.data + j * dst.stride;
      for (int x = 0; x < width; ++x) {
        for (int k = 0; k < 4; ++k) d[4 * x + k] = mul255(px[k], m[x]);
      }
    } else {
      auto* d = reinterpret_cast<float*>(dst.data + j * dst.stride);
      for (int x = 0; x < width; ++x) {
        const float w = m[x] / 255.0f;
        d[4 * x] = c.r * w;
        d[4 * x + 1] = c.g * w;
        d[4 * x + 2] = c.b * w;
        d[4 * x + 3] = c.a * w;
      }
    }
  }
}
}  // namespace
void fillWithCoverage(const RasterView& dst, Rgba c, const uint8_t* mask, ptrdiff_t maskStride) {
  fillWithCoverageCloned(dst, c, mask, maskStride);
}

namespace {
PELLAVO_SIMD_CLONES void roundedCoverageCloned(const RectF& rect, double radius, double strokeWidth,
                                               const IRect& region, uint8_t* out, ptrdiff_t stride, float scale) {
  // Signed distance to the rounded rectangle, measured in pixel centres and
  // made relative to the region's corner so that floats keep their precision.
  const float cx = static_cast<float>(rect.midX() - region.x0);
  const float cy = static_cast<float>(rect.midY() - region.y0);
  // Half the size of the inner box that remains when the corner radius is taken off each side. A
  // 100 by 40 rectangle with radius 10 gives 40 and 10; the outline is then the set of points at
  // distance r from that box.
  const float hx = static_cast<float>(rect.width() / 2 - radius);
  const float hy = static_cast<float>(rect.height() / 2 - radius);
  const float r = static_cast<float>(radius);
  const float halfWidth = static_cast<float>(strokeWidth / 2);
  const float width = static_cast<float>(strokeWidth);
  const bool stroke = strokeWidth > 0;
  const float k = 255.0f * scale;
  const int w = region.width();
  // Inside the outline by more than this (in both directions) a fill is fully
  // covered and a stroke not at all, so those spans need no arithmetic.
  const float t = std::min(0.0f, stroke ? r - 0.5f - halfWidth : r - 0.5f);
  const uint8_t innerValue = stroke ? 0 : static_cast<uint8_t>(k + 0.5f);
  // px and py are the offsets past the inner box's edges, negative within it. Outside, the
  // distance is the hypotenuse of the positive parts, which rounds the corners; inside, the nearer
  // edge counts. Coverage then ramps from 1 to 0 across one pixel centred on the edge.
  auto cover = [&](float px, float py, float pyOut) {
    const float pxOut = px > 0 ? px : 0;
    const float inside = px > py ? px : py;
    const float d = std::sqrt(pxOut * pxOut + pyOut * pyOut) + (inside < 0 ? inside : 0) - r;
    float c;
    if (stroke) {
      // a is the coverage by the stroke's outer edge and b by its inner edge, and the smaller
      // wins. The limit of width keeps thin lines faint: for a 0.5 stroke at d = 0 both are 0.75,
      // yet the pixel gets 0.5.
      const float a = 0.5f - d + halfWidth;
      const float b = 0.5f + d + halfWidth;
      c = a < b ? a : b;
      c = c < width ? c : width;
    } else {
      c = 0.5f - d;
    }
    c = c < 0 ? 0 : (c > 1 ? 1 : c);
    return static_cast<uint8_t>(c * k + 0.5f);
  };
  for (int j = 0; j < region.height(); ++j) {
    // Rows are written from the top of the region down, each measured at its pixel centre. The
    // absolute value folds the shape onto one side, since it is symmetric about its centre.
    const float py = std::fabs(static_cast<float>(region.height() - 1 - j) + 0.5f - cy) - hy;
    const float pyOut = py > 0 ? py : 0;
    uint8_t* o = out + j * stride;
    // With both ends at 0 the memset is empty and the last loop computes the entire row, which is
    // what rows too near the top or bottom edge need.
    int spanBegin = 0;
    int spanEnd = 0;
    if (py <= t) {
      // Solves |i + 0.5 - cx| - hx <= t for i. With cx = 50, hx = 40 and t = 0 the span is 10 to
      // 90, end exclusive. The second clamp starts at spanBegin, so a shape too narrow for a span
      // gives an empty one and not a negative length.
      spanBegin = std::clamp(static_cast<int>(std::ceil(cx - hx - t - 0.5f)), 0, w);
      spanEnd = std::clamp(static_cast<int>(std::floor(cx + hx + t - 0.5f)) + 1, spanBegin, w);
    }
    for (int i = 0; i < spanBegin; ++i) o[i] = cover(std::fabs(static_cast<float>(i) + 0.5f - cx) - hx, py, pyOut);
    std::memset(o + spanBegin, innerValue, static_cast<size_t>(spanEnd - spanBegin));
    for (int i = spanEnd; i < w; ++i) o[i] = cover(std::fabs(static_cast<float>(i) + 0.5f - cx) - hx, py, pyOut);
  }
}
}  // namespace
void roundedCoverage(const RectF& rect, double radius, double strokeWidth, const IRect& region, uint8_t* out,
                     ptrdiff_t stride, float scale) {
  roundedCoverageCloned(rect, radius, strokeWidth, region, out, stride, scale);
}

void maskFromView(const RasterView& v, bool alpha, uint8_t* out, ptrdiff_t stride, float scale) {
  const int width = v.rect.width();
  const float k = 255.0f * scale;
  for (int j = 0; j < v.rect.height(); ++j) {
    uint8_t* o = out + j * stride;
    if (v.format == RasterFormat::bgra8) {
      const uint8_t* p = v.data + j * v.stride;
      for (int x = 0; x < width; ++x) {
        // The luma weights are those of Rec. 709, listed blue first to match the byte order. They
        // act on premultiplied channels, so transparent areas count as dark. Here w is already on
        // the 0 to 255 scale, so it is multiplied by scale, not by k.
        const float w = alpha ? p[4 * x + 3] : 0.0722f * p[4 * x] + 0.7152f * p[4 * x + 1] + 0.2126f * p[4 * x + 2];
        o[x] = static_cast<uint8_t>(std::min(w * scale + 0.5f, 255.0f));
      }
    } else {
      const auto* p = reinterpret_cast<const float*>(v.data + j * v.stride);
      for (int x = 0; x < width; ++x) {
        const float w =
            alpha ? p[4 * x + 3] : 0.2126f * p[4 * x] + 0.7152f * p[4 * x + 1] + 0.0722f * p[4 * x + 2];
        // w is limited before scaling because float pixels may lie outside 0 to 1.
        o[x] = static_cast<uint8_t>(clamp01(w) * k + 0.5f);
      }
    }
  }
}

namespace {
PELLAVO_SIMD_CLONES void linearGradientRowsCloned(const RasterView& v, const pictureop::LinearGradient& g, Rgba c0,
                                                  Rgba c1) {
  const double dx = g.p1.x - g.p0.x;
  const double dy = g.p1.y - g.p0.y;
  const double len2 = dx * dx + dy * dy;
  const int width = v.rect.width();
  float* row = rowFloats(width);
  for (int y = v.rect.y0; y < v.rect.y1; ++y) {
    // The row's share of the dot product between the pixel's offset from p0 and the gradient's
    // direction. It is constant along the row, so it is taken out of the inner loop.
    const double ry = (y + 0.5 - g.p0.y) * dy;
    for (int i = 0; i < width; ++i) {
      // When both points coincide there is no direction to project on, and the whole view takes
      // the end colour c1.
      double t = 1;
      // Projects the pixel centre onto the line from p0 to p1. From (0, 0) to (10, 0), the pixel
      // at x = 4 gives 4.5 * 10 / 100 = 0.45. The clamp extends the end colours beyond both
      // points.
      if (len2 > 0) t = std::clamp(((v.rect.x0 + i + 0.5 - g.p0.x) * dx + ry) / len2, 0.0, 1.0);
      const float tf = static_cast<float>(t);
      row[4 * i] = c0.r + (c1.r - c0.r) * tf;
      row[4 * i + 1] = c0.g + (c1.g - c0.g) * tf;
      row[4 * i + 2] = c0.b + (c1.b - c0.b) * tf;
      row[4 * i + 3] = c0.a + (c1.a - c0.a) * tf;
    }
    storeRow(v, y, row);
  }
}
}  // namespace
void linearGradientRows(const RasterView& v, const pictureop::LinearGradient& g, Rgba c0, Rgba c1) {
  linearGradientRowsCloned(v, g, c0, c1);
}

namespace {
PELLAVO_SIMD_CLONES void radialGradientRowsCloned(const RasterView& v, const pictureop::RadialGradient& g, Rgba c0,
                                                  Rgba c1) {
  const double span = g.r1 - g.r0;
  const int width = v.rect.width();
  float* row = rowFloats(width);
  for (int y = v.rect.y0; y < v.rect.y1; ++y) {
    const double ry = y + 0.5 - g.center.y;
    for (int i = 0; i < width; ++i) {
      const double rx = v.rect.x0 + i + 0.5 - g.center.x;
      const double dist = std::sqrt(rx * rx + ry * ry);
      double t;
      // The span may be negative, which runs the ramp inwards: with r0 = 10 and r1 = 0 a distance
      // of 2.5 gives 0.75. Equal radii would divide by zero, so they become a hard edge, with c0
      // inside r0 and c1 from r0 outwards.
      if (span != 0) {
        t = std::clamp((dist - g.r0) / span, 0.0, 1.0);
      } else {
        t = dist < g.r0 ? 0 : 1;
      }
      const float tf = static_cast<float>(t);
      row[4 * i] = c0.r + (c1.r - c0.r) * tf;
      row[4 * i + 1] = c0.g + (c1.g - c0.g) * tf;
      row[4 * i + 2] = c0.b + (c1.b - c0.b) * tf;
      row[4 * i + 3] = c0.a + (c1.a - c0.a) * tf;
    }
    storeRow(v, y, row);
  }
}
}  // namespace
void radialGradientRows(const RasterView& v, const pictureop::RadialGradient& g, Rgba c0, Rgba c1) {
  radialGradientRowsCloned(v, g, c0, c1);
}

void colorMatrixRows(const RasterView& v, const PictureColorMatrix& cm) {
  float m[4][4];
  float bias[4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r][c] = static_cast<float>(cm.m[r][c]);
    bias[r] = static_cast<float>(cm.bias[r]);
  }
  forEachRow(v, [&](float* row, int width, int) {
    for (int x = 0; x < width; ++x) {
      float* p = row + 4 * x;
      float s[4];
      // The matrix works on straight colour, and alpha is both an input and an output. A fully
      // transparent pixel enters as four zeros and so leaves as the bias alone, which can make it
      // visible.
      unpremultiply(p, s[0], s[1], s[2], s[3]);
      float o[4];
      // Results go to a separate array because each output needs the four original inputs.
      for (int r = 0; r < 4; ++r) o[r] = m[r][0] * s[0] + m[r][1] * s[1] + m[r][2] * s[2] + m[r][3] * s[3] + bias[r];
      premultiply(p, o[0], o[1], o[2], o[3]);
    }
  });
}

void toneCurveRows(const RasterView& v, bool toLinear) {
  forEachRow(v, [&](float* row, int width, int) {
    for (int x = 0; x < width; ++x) {
      float* p = row + 4 * x;
      float r, g, b, a;
      // The curve is not linear, so applying it to premultiplied values would shift the colour of
      // translucent pixels. Alpha passes through without a curve.
      unpremultiply(p, r, g, b, a);
      if (toLinear) {
        premultiply(p, srgbToLinear(r), srgbToLinear(g), srgbToLinear(b), a);
      } else {
        premultiply(p, linearToSrgb(r), linearToSrgb(g), linearToSrgb(b), a);
      }
    }
  });
}

void colorControlsRows(const RasterView& v, const pictureop::ColorControls& cc) {
  const float sat = static_cast<float>(cc.saturation);
  const float bright = static_cast<float>(cc.brightness);
  const float con = static_cast<float>(cc.contrast);
  if (v.format == RasterFormat::bgra8) {
    // Byte views are handed to a row routine that works on the bytes directly; the float code
    // below serves float views.
    for (int y = v.rect.y0; y < v.rect.y1; ++y) colorControlsBytes(v.rowAt(y), v.rect.width(), sat, bright, con);
    return;
  }
  forEachRow(v, [&](float* row, int width, int) {
    for (int x = 0; x < width; ++x) {
      float* p = row + 4 * x;
      float c[3], a;
      unpremultiply(p, c[0], c[1], c[2], a);
      // Taken once before the loop, so the three channels are pulled towards or away from the same
      // grey.
      const float luma = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
      for (float& ch : c) {
        // The order matters: contrast comes last and pivots on 0.5, so it also scales the
        // brightness shift. A grey of 0.6 with brightness 0.1 and contrast 2 goes to 0.7 and then
        // 0.9. Values may leave 0 to 1 on the way and are limited in premultiply.
        ch = luma + (ch - luma) * sat;
        ch += bright;
        ch = (ch - 0.5f) * con + 0.5f;
      }
      premultiply(p, c[0], c[1], c[2], a);
    }
  });
}

namespace {
PELLAVO_SIMD_CLONES void vignetteRowsCloned(const RasterView& v, const pictureop::Vignette& g) {
  const double outer = g.radius;
  // The ramp starts here and ends at the radius: radius 100 with falloff 0.3 begins to darken at
  // 70.
  const double inner = g.radius * (1 - g.falloff);
  const float intensity = static_cast<float>(g.intensity);
  auto factor = [&](double dx, double dy) {
    const double d = std::sqrt(dx * dx + dy * dy);
    double s;
    // Testing the inner limit first, then the outer, means the division below is reached only when
    // outer is larger than inner, so a falloff of 0 does not divide by zero.
    if (d <= inner) {
      s = 0;
    } else if (d >= outer) {
      s = 1;
    } else {
      const double t = (d - inner) / (outer - inner);
      // Smoothstep, which is flat at both ends, so no ring shows where the ramp starts or stops.
      // Halfway it is 0.5, and with intensity 0.8 the factor there is 0.6.
      s = t * t * (3 - 2 * t);
    }
    return 1 - intensity * static_cast<float>(s);
  };
  const int width = v.rect.width();
  if (v.format == RasterFormat::bgra8) {
    // Bytes are scaled in place in 16-bit fixed point, rounded as a float
    // round trip would be; the pixels within the inner radius are left alone.
    // Distances are taken in float from the centre, which is exact enough
    // for any picture that fits in memory.
    const float cx = static_cast<float>(g.center.x - v.rect.x0 - 0.5), fInner = static_cast<float>(inner);
    // A hard edge (no falloff) is a ramp too steep to land between 0 and 1.
    const float reciprocal = outer > inner ? static_cast<float>(1 / (outer - inner)) : 1e30f;
    thread_local std::vector<uint32_t> factors;
    for (int y = v.rect.y0; y < v.rect.y1; ++y) {
      const double dy = y + 0.5 - g.center.y;
      const float dy2 = static_cast<float>(dy * dy);
      uint8_t* row = v.rowAt(y);
      // Squared half-length of the inner circle's chord on this row. If it is not positive, keep0
      // and keep1 stay at width, so the first run scales the whole row and the second is empty.
      const double span = inner * inner - dy * dy;
      int keep0 = width, keep1 = width;
      if (span > 0) {
        const double half = std::sqrt(span);
        // The untouched span is drawn in by one pixel at each end, so rounding cannot leave out a
        // pixel that should darken. The extra pixels go through scaleRun, where a distance within
        // the inner radius gives a factor of exactly 1.
        keep0 = std::clamp(static_cast<int>(std::ceil(g.center.x - half - 0.5)) + 1 - v.rect.x0, 0, width);
        keep1 = std::clamp(static_cast<int>(std::floor(g.center.x + half - 0.5)) - v.rect.x0, keep0, width);
      }
      // Factors first, one per channel (alpha's is 1.0, which leaves it
      // exact), then one multiply per byte: two plain loops that vectorise,
      // where a loop doing both per pixel does not.
      auto scaleRun = [&](int from, int to) {
        if (to <= from) return;
        const size_t count = static_cast<size_t>(to - from);
        // Five entries a pixel: four channel factors, followed after the whole run by one factor
        // per pixel. The pointers are taken after this because resizing may move the storage.
        if (factors.size() < count * 5) factors.resize(static_cast<size_t>(width) * 5);
        uint32_t* __restrict kk = factors.data();
        uint32_t* __restrict one = kk + count * 4;
        for (size_t i = 0; i < count; ++i) {
          const float dx = static_cast<float>(static_cast<int>(i) + from) - cx;
          const float d = std::sqrt(dx * dx + dy2);
          float t = (d - fInner) * reciprocal;
          t = t < 0.0f ? 0.0f : t;
          t = t > 1.0f ? 1.0f : t;
          const float k = 1 - intensity * (t * t * (3 - 2 * t));
          // Through int: AVX2 converts floats to signed lanes only (k ≤ 1 fits).
          one[i] = static_cast<uint32_t>(static_cast<int32_t>(k * 65536.0f + 0.5f));
        }
        for (size_t i = 0; i < count; ++i) {
          kk[4 * i] = kk[4 * i + 1] = kk[4 * i + 2] = one[i];
          kk[4 * i + 3] = 65536;
        }
        uint8_t* __restrict p = row + static_cast<ptrdiff_t>(from) * 4;
        const size_t n = static_cast<size_t>(to - from) * 4;
        // 65536 stands for 1.0 and 32768 rounds to nearest. A byte of 200 at factor 0.6 (39322)
        // gives 120. The largest sum, 255 * 65536 + 32768, fits easily in 32 bits.
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((p[i] * kk[i] + 32768) >> 16);
      };
      scaleRun(0, keep0);
      scaleRun(keep1, width);
    }
    return;
  }
  forEachRow(v, [&](float* row, int, int y) {
    const double dy = y + 0.5 - g.center.y;
    for (int x = 0; x < width; ++x) {
      const float k = factor(v.rect.x0 + x + 0.5 - g.center.x, dy);
      // Alpha is left alone, so the edges darken towards black and do not turn transparent. With a
      // factor from 0 to 1 the colours also stay at or below alpha.
      row[4 * x] *= k;
      row[4 * x + 1] *= k;
      row[4 * x + 2] *= k;
    }
  });
}
}  // namespace
void vignetteRows(const RasterView& v, const pictureop::Vignette& g) {
  vignetteRowsCloned(v, g);
}

namespace {

// One row of the colour split. `red` and `blue` are the channel indices of the
// format; mix(nearer, farther) weighs the pixel beyond a fractional distance.
// The columns whose reads all land inside the input run without clamping.
template <class T, class Mix>
void colorSplitRow(const T* in, int inX0, int inX1, T* out, int x0, int x1, int k, int red, int blue, Mix&& mix) {
  const int last = inX1 - 1;
  auto one = [&](int x, const T* left, const T* leftFar, const T* right, const T* rightFar) {
    // This pixel is read without clamping, unlike its neighbours, so the output columns must lie
    // within the input's columns.
    const T* here = in + static_cast<ptrdiff_t>(x - inX0) * 4;
    T* o = out + static_cast<ptrdiff_t>(x - x0) * 4;
    const T a = here[3];
    o[1] = here[1];
    o[3] = a;
    // Red comes from the left and blue from the right, while green and alpha stay in place. A
    // shifted channel may come from a more opaque pixel, so it is capped at this pixel's alpha to
    // stay premultiplied.
    o[red] = std::min(mix(left[red], leftFar[red]), a);
    o[blue] = std::min(mix(right[blue], rightFar[blue]), a);
  };
  // Columns beyond the input repeat its first or last pixel.
  auto at = [&](int x) { return in + static_cast<ptrdiff_t>(std::clamp(x, inX0, last) - inX0) * 4; };
  // The farthest column read on either side. k may be negative, and then k itself is the larger: k
  // = 2 reads 3 away, and k = -3 also reads 3 away.
  const int reach = std::max(std::abs(k), std::abs(k + 1));
  // The clamps keep x0 <= safe0 <= safe1 <= x1. When the input is too narrow for the reach, the
  // middle range is empty and the two clamping loops cover the row.
  const int safe0 = std::clamp(inX0 + reach, x0, x1), safe1 = std::clamp(inX1 - reach, safe0, x1);
  for (int x = x0; x < safe0; ++x) one(x, at(x - k), at(x - k - 1), at(x + k), at(x + k + 1));
  const ptrdiff_t step = static_cast<ptrdiff_t>(k) * 4;
  for (int x = safe0; x < safe1; ++x) {
    const T* here = in + static_cast<ptrdiff_t>(x - inX0) * 4;
    one(x, here - step, here - step - 4, here + step, here + step + 4);
  }
  for (int x = safe1; x < x1; ++x) one(x, at(x - k), at(x - k - 1), at(x + k), at(x + k + 1));
}

}  // namespace

void colorSplitRows(const RasterView& source, const RasterView& dst, double distance) {
  const IRect& r = dst.rect;
  // Floor, not truncation, keeps the fraction w in 0 to 1 for negative distances too: -2.5 gives k
  // = -3 and w = 0.5, so red is mixed evenly from x + 3 and x + 2.
  const double whole = std::floor(distance);
  const int k = static_cast<int>(whole);
  const double w = distance - whole;
  for (int y = r.y0; y < r.y1; ++y) {
    // Rows outside the source become transparent, whereas columns outside it repeat the edge.
    if (y < source.rect.y0 || y >= source.rect.y1) {
      std::memset(dst.rowAt(y), 0, static_cast<size_t>(r.width()) * dst.bpp());
      continue;
    }
    // dst's format is taken for both views, so they must match. They also need separate memory,
    // because writing a row in place would change pixels that later columns still read.
    if (dst.format == RasterFormat::bgra8) {
      const auto* in = source.rowAt(y);
      auto* out = dst.rowAt(y);
      // The weights are whole 256ths and add up to 256, so two equal bytes mix to the same byte.
      const uint32_t far = static_cast<uint32_t>(std::lround(w * 256));
      auto mix = [far](uint8_t nearer, uint8_t farther) {
        return static_cast<uint8_t>((nearer * (256 - far) + farther * far + 128) >> 8);
      };
      colorSplitRow(in, source.rect.x0, source.rect.x1, out, r.x0, r.x1, k, 2, 0, mix);
    } else {
      const auto* in = reinterpret_cast<const float*>(source.rowAt(y));
      auto* out = reinterpret_cast<float*>(dst.rowAt(y));
      const float far = static_cast<float>(w);
      auto mix = [far](float nearer, float farther) { return nearer + (farther - nearer) * far; };
      colorSplitRow(in, source.rect.x0, source.rect.x1, out, r.x0, r.x1, k, 0, 2, mix);
    }
  }
}

namespace {

// A cube's per-channel tables for byte pixels: a channel's cell, its weight
// in the cell and its part of the cell's entry offset.
struct CubeTables {
  // Four floats an entry, with red varying fastest. This and the other pointers are borrowed from
  // the caller and have to outlive the call.
  const float* cube;
  const int* corners;  // the eight entry offsets around a cell
  // Indexed by a channel's byte: how far the value lies from the cell's lower corner towards the
  // upper one, from 0 to 1.
  const float* weight;
  // The three offset tables are indexed by byte and count floats, not entries. Adding one value
  // from each gives the cell's lowest corner.
  const int* redAt;
  const int* greenAt;
  const int* blueAt;
  // Bits ORed into each pixel: the full alpha byte for a source marked opaque, otherwise zero,
  // which keeps the pixel's own alpha.
  uint32_t alphaOver;
};

#if defined(__x86_64__)
#define PELLAVO_AVX2_CUBE 1
// The opaque byte rows of the cube below, with two pixels' entries side by
// side in a register: each pixel's corners are still summed one after the
// other, in the same order, so every lane gives the bytes the loop below
// gives. That loop sums one pixel at a time and gathers the sums through
// memory; this one takes about a third less time.
__attribute__((target("avx2"))) int colorCubeOpaqueAvx2(const uint8_t* in, uint8_t* out, int width,
                                                        const CubeTables& t) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 scale = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  // Pixel p in the low half, pixel p + 4 in the high half.
  const __m256i pairOf[4] = {_mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4), _mm256_setr_epi32(1, 1, 1, 1, 5, 5, 5, 5),
                             _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6), _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7)};
  int x = 0;
  // Takes whole groups of eight and returns how many pixels were done, leaving the rest to the
  // caller: a width of 20 returns 16.
  for (; x + 8 <= width; x += 8) {
    const uint8_t* o = in + 4 * x;
    alignas(32) float wr[8], wg[8], wb[8];
    int entry[8];
    for (int i = 0; i < 8; ++i) {
      const int r = o[4 * i + 2], g = o[4 * i + 1], b = o[4 * i];
      wr[i] = t.weight[r], wg[i] = t.weight[g], wb[i] = t.weight[b];
      entry[i] = t.redAt[r] + t.greenAt[g] + t.blueAt[b];
    }
    const __m256 r1 = _mm256_load_ps(wr), g1 = _mm256_load_ps(wg), b1 = _mm256_load_ps(wb);
    const __m256 r0 = _mm256_sub_ps(one, r1), g0 = _mm256_sub_ps(one, g1), b0 = _mm256_sub_ps(one, b1);
    // Listed in the order of the corners table, with red switching fastest, then green, then blue.
    // Each weight has to meet the entry at its own offset in the loop below.
    const __m256 corner8[8] = {
        _mm256_mul_ps(_mm256_mul_ps(r0, g0), b0), _mm256_mul_ps(_mm256_mul_ps(r1, g0), b0),
        _mm256_mul_ps(_mm256_mul_ps(r0, g1), b0), _mm256_mul_ps(_mm256_mul_ps(r1, g1), b0),
        _mm256_mul_ps(_mm256_mul_ps(r0, g0), b1), _mm256_mul_ps(_mm256_mul_ps(r1, g0), b1),
        _mm256_mul_ps(_mm256_mul_ps(r0, g1), b1), _mm256_mul_ps(_mm256_mul_ps(r1, g1), b1)};
    __m256 sums[4];
    for (int p = 0; p < 4; ++p) {
      // Pixels are paired four apart because the unpack and shuffle steps below work within each
      // 128-bit half. This way the lanes come out in pixel order without a further permute.
      const float* low = t.cube + entry[p];
      const float* high = t.cube + entry[p + 4];
      __m256 sum = zero;
      for (int corner = 0; corner < 8; ++corner) {
        const __m256 e = _mm256_loadu2_m128(high + t.corners[corner], low + t.corners[corner]);
        // The permute copies pixel p's weight across the low half and that of pixel p + 4 across
        // the high half, to match the two entries loaded.
        sum = _mm256_add_ps(sum, _mm256_mul_ps(e, _mm256_permutevar8x32_ps(corner8[corner], pairOf[p])));
      }
      sums[p] = sum;
    }
    // Four pairs of (r, g, b, −) into red, green and blue of pixels 0…7.
    const __m256 rg01 = _mm256_unpacklo_ps(sums[0], sums[1]), b01 = _mm256_unpackhi_ps(sums[0], sums[1]);
    const __m256 rg23 = _mm256_unpacklo_ps(sums[2], sums[3]), b23 = _mm256_unpackhi_ps(sums[2], sums[3]);
    const __m256 channel[3] = {_mm256_shuffle_ps(rg01, rg23, 0x44), _mm256_shuffle_ps(rg01, rg23, 0xee),
                               _mm256_shuffle_ps(b01, b23, 0x44)};
    __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o));
    pixels = _mm256_or_si256(_mm256_and_si256(pixels, _mm256_set1_epi32(static_cast<int>(0xff000000u))),
                             _mm256_set1_epi32(static_cast<int>(t.alphaOver)));
    for (int k = 0; k < 3; ++k) {
      // std::clamp's order of tests, so that a NaN passes as it does there.
      __m256 v = _mm256_blendv_ps(channel[k], one, _mm256_cmp_ps(one, channel[k], _CMP_LT_OQ));
      v = _mm256_blendv_ps(v, zero, _mm256_cmp_ps(channel[k], zero, _CMP_LT_OQ));
      const __m256i level = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, scale), half));
      // Shifts red to bit 16, green to bit 8 and blue to bit 0, which in little-endian memory is
      // the B, G, R, A byte order.
      pixels = _mm256_or_si256(pixels, _mm256_slli_epi32(_mm256_and_si256(level, _mm256_set1_epi32(0xff)), 16 - 8 * k));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), pixels);
  }
  return x;
}
// Evaluated once, as the program initialises its globals. The function above is compiled for AVX2
// whatever the rest of the build targets, so calling it on a processor without AVX2 would fault.
const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

PELLAVO_SIMD_CLONES void colorCubeRowsCloned(const RasterView& v, const pictureop::ColorCube& cc, bool linear,
                                             const RasterView* source) {
  const float* cube = cc.data.get();
  const int n = cc.size;
  const float top = static_cast<float>(n - 1);
  // Entry offsets of the eight corners around a lattice cell, red fastest.
  const int dg = 4 * n, db = 4 * n * n;
  const int corners[8] = {0, 4, dg, dg + 4, db, db + 4, db + dg, db + dg + 4};
  auto cellOf = [&](float ch, int& i0, float& t) {
    // Written so that a NaN fails the test and becomes 0; it must not reach the cast to an index.
    ch = ch >= 0 ? std::min(ch, 1.0f) : 0.0f;
    const float f = ch * top;
    // The cap at n - 2 leaves an upper neighbour to read. With n = 17 a channel of 1.0 gives f =
    // 16, cell 15 and t = 1, the last entry itself. It also means the cube needs at least two
    // entries a side.
    i0 = std::min(static_cast<int>(f), n - 2);
    t = f - static_cast<float>(i0);
  };
  // The trilinear mix of the cell at `cell` with weights from t, clamped.
  auto mix = [&](const float* cell, const float t[3], float out[3]) {
    const float r0 = 1 - t[0], r1 = t[0], g0 = 1 - t[1], g1 = t[1], b0 = 1 - t[2], b1 = t[2];
    const float w[8] = {r0 * g0 * b0, r1 * g0 * b0, r0 * g1 * b0, r1 * g1 * b0,
                        r0 * g0 * b1, r1 * g0 * b1, r0 * g1 * b1, r1 * g1 * b1};
    // Each entry's four floats at once; every channel sums its corners in
    // the same order as one channel at a time would.
    using Entry = float __attribute__((vector_size(16)));
    Entry sum = {0, 0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
      Entry e;
      std::memcpy(&e, cell + corners[corner], sizeof e);
      sum += e * w[corner];
    }
    for (int k = 0; k < 3; ++k) out[k] = std::clamp(sum[k], 0.0f, 1.0f);
  };
  auto floatRow = [&](float* row, int width, int) {
    for (int x = 0; x < width; ++x) {
      float* p = row + 4 * x;
      float c[3], a;
      unpremultiply(p, c[0], c[1], c[2], a);
      // A transparent pixel has no colour to look up and stays as it was loaded.
      if (a <= 0) continue;
      int i0[3];
      float t[3];
      // The cube is indexed by sRGB values, so linear pixels are encoded for the lookup and the
      // result is decoded again afterwards.
      for (int k = 0; k < 3; ++k) cellOf(linear ? linearToSrgb(c[k]) : c[k], i0[k], t[k]);
      float out[3];
      mix(cube + 4 * (i0[0] + n * i0[1] + n * n * i0[2]), t, out);
      if (linear) {
        for (float& o : out) o = srgbToLinear(o);
      }
      premultiply(p, out[0], out[1], out[2], a);
    }
  };
  const RasterView& from = source ? *source : v;
  // Its alpha bytes are then not read: they may hold anything.
  const bool opaqueSource = source && source->opaque;
  const uint32_t alphaOver = opaqueSource ? 0xff000000u : 0;
  if (v.format != RasterFormat::bgra8 || linear) {
    const int width = v.rect.width();
    float* row = rowFloats(width);
    for (int y = v.rect.y0; y < v.rect.y1; ++y) {
      // loadRow reads the full width of the view it is given, so a source wider than v is first
      // cut down to v's columns; otherwise it would overrun the scratch row.
      loadRow(from.sub({v.rect.x0, y, v.rect.x1, y + 1}), y, row);
      floatRow(row, width, y);
      storeRow(v, y, row);
    }
    return;
  }
  // Opaque byte rows (the frame path) go from bytes to bytes: a channel is
  // one of 256 values, so its cell and weight come from a table made with the
  // steps above, and the bytes written are those the float rows would give.
  int cell[256];
  float weight[256];
  // The byte is multiplied by 1/255 exactly as bytesToFloats does it, so table and float rows
  // start from the same value.
  for (int b = 0; b < 256; ++b) cellOf(static_cast<float>(b) * (1.0f / 255.0f), cell[b], weight[b]);
  // Each channel's part of a cell's entry offset, so that a pixel's offset
  // is three lookups added.
  int redAt[256], greenAt[256], blueAt[256];
  for (int b = 0; b < 256; ++b) redAt[b] = 4 * cell[b], greenAt[b] = 4 * n * cell[b], blueAt[b] = 4 * n * n * cell[b];
  const CubeTables tables{cube, corners, weight, redAt, greenAt, blueAt, alphaOver};
  // A cube of channel curves: each channel's byte from its own byte, through
  // the interpolation the trilinear weights reduce to for it, clamped and
  // rounded as below; a pixel is then three lookups.
  uint32_t curveBytes[3][256];
  if (const float* curves = cc.curves.get()) {
    for (int k = 0; k < 3; ++k) {
      // The curves lie one after another, n floats each, in the order red, green, blue.
      const float* curve = curves + k * n;
      for (int b = 0; b < 256; ++b) {
        const float t = weight[b];
        float level = curve[cell[b]] * (1 - t) + curve[cell[b] + 1] * t;
        level = level >= 0 ? std::min(level, 1.0f) : 0.0f;
        // Stored already shifted to the channel's place in the pixel word, so a graded pixel is
        // just three lookups ORed together.
        curveBytes[k][b] = static_cast<uint32_t>(static_cast<int>(level * 255.0f + 0.5f)) << (16 - 8 * k);
      }
    }
  }
  const int width = v.rect.width();
  float* row = rowFloats(width);
  for (int y = v.rect.y0; y < v.rect.y1; ++y) {
    uint8_t* bytes = v.rowAt(y);
    const uint8_t* in = source ? source->sub({v.rect.x0, y, v.rect.x1, y + 1}).rowAt(y) : bytes;
    // Whole pixels at a time, so that the test becomes vector code. A
    // source marked opaque is so whatever its alpha bytes hold.
    uint32_t alphas = 0xffffffffu;
    for (int x = 0; x < width && !opaqueSource; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, in + 4 * x, sizeof pixel);
      alphas &= pixel;
    }
    // The AND of a row's pixels keeps a top byte of 255 only if each alpha is 255, so one
    // translucent pixel sends the whole row through floats. For a source marked opaque the loop
    // did not run and the initial ones pass the test.
    if (alphas >> 24 != 255) {
      loadRow(from.sub({v.rect.x0, y, v.rect.x1, y + 1}), y, row);
      floatRow(row, width, y);
      storeRow(v, y, row);
      continue;
    }
    if (cc.curves) {
      for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, in + 4 * x, sizeof pixel);
        const uint32_t graded = (pixel & 0xff000000u) | alphaOver | curveBytes[0][(pixel >> 16) & 255] |
                                curveBytes[1][(pixel >> 8) & 255] | curveBytes[2][pixel & 255];
        std::memcpy(bytes + 4 * x, &graded, sizeof graded);
      }
      continue;
    }
    // Eight pixels at a time: their corner weights and the clamping and
    // rounding of their results as vectors (lanes are pixels, each value made
    // as the loop below makes it), the corners added one pixel at a time.
    using Floats8 = float __attribute__((vector_size(32)));
    using Ints8 = int32_t __attribute__((vector_size(32)));
    using Words8 = uint32_t __attribute__((vector_size(32)));
    int x = 0;
#if defined(PELLAVO_AVX2_CUBE)
    // Stops within eight pixels of the end, so the portable eight-wide loop then has nothing to do
    // and just the single-pixel loop finishes the row.
    if (hasAvx2) x = colorCubeOpaqueAvx2(in, bytes, width, tables);
#endif
    for (; x + 8 <= width; x += 8) {
      uint8_t* p = bytes + 4 * x;
      const uint8_t* o = in + 4 * x;
      Floats8 r1, g1, b1;
      int entry[8];
      for (int i = 0; i < 8; ++i) {
        const int r = o[4 * i + 2], g = o[4 * i + 1], b = o[4 * i];
        r1[i] = weight[r], g1[i] = weight[g], b1[i] = weight[b];
        entry[i] = redAt[r] + greenAt[g] + blueAt[b];
      }
      const Floats8 r0 = 1 - r1, g0 = 1 - g1, b0 = 1 - b1;
      const Floats8 corner8[8] = {r0 * g0 * b0, r1 * g0 * b0, r0 * g1 * b0, r1 * g1 * b0,
                                  r0 * g0 * b1, r1 * g0 * b1, r0 * g1 * b1, r1 * g1 * b1};
      // Through memory, a pixel's weight is one broadcast load and its sums
      // three stores; picked out of vector registers lane by lane, clang
      // made the loop half again as slow.
      float w[8][8], sums[3][8];
      // The vectors lie in memory as w[corner][pixel], which is how the loop below indexes them.
      std::memcpy(w, corner8, sizeof w);
      for (int i = 0; i < 8; ++i) {
        using Entry = float __attribute__((vector_size(16)));
        const float* at = cube + entry[i];
        Entry sum = {0, 0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
          Entry e;
          std::memcpy(&e, at + corners[corner], sizeof e);
          sum += e * w[corner][i];
        }
        for (int k = 0; k < 3; ++k) sums[k][i] = sum[k];
      }
      Floats8 out[3];
      std::memcpy(out, sums, sizeof out);
      const Floats8 zero{}, one = zero + 1.0f;
      Words8 pixels;
      // Without a separate source, o and p are the same bytes, so the alphas have to be picked up
      // before the store at the end of the step.
      std::memcpy(&pixels, o, sizeof pixels);
      pixels = (pixels & 0xff000000u) | alphaOver;
      for (int k = 0; k < 3; ++k) {
        // std::clamp's selects, so that a NaN passes as it does there.
        Floats8 v = out[k] < zero ? zero : (one < out[k] ? one : out[k]);
        const Words8 level = __builtin_convertvector(__builtin_convertvector(v * 255.0f + 0.5f, Ints8), Words8);
        pixels |= (level & 0xffu) << (16 - 8 * k);
      }
      std::memcpy(p, &pixels, sizeof pixels);
    }
    for (; x < width; ++x) {
      uint8_t* p = bytes + 4 * x;
      const uint8_t* o = in + 4 * x;
      const int r = o[2], g = o[1], b = o[0];
      const float t[3] = {weight[r], weight[g], weight[b]};
      float out[3];
      // The same offset as redAt + greenAt + blueAt, built from cell numbers; the byte values are
      // held in locals before p is written, as p may be o.
      mix(cube + 4 * (cell[r] + n * cell[g] + n * n * cell[b]), t, out);
      p[3] = opaqueSource ? 255 : o[3];
      p[0] = static_cast<uint8_t>(static_cast<int>(out[2] * 255.0f + 0.5f));
      p[1] = static_cast<uint8_t>(static_cast<int>(out[1] * 255.0f + 0.5f));
      p[2] = static_cast<uint8_t>(static_cast<int>(out[0] * 255.0f + 0.5f));
    }
  }
}
}  // namespace
void colorCubeRows(const RasterView& v, const pictureop::ColorCube& cc, bool linear,
                   const RasterView* source) {
  colorCubeRowsCloned(v, cc, linear, source);
}

namespace {
PELLAVO_SIMD_CLONES void bytesToFloatsCloned(const uint8_t* p, int n, float* out) {
  constexpr float k = 1.0f / 255.0f;
  for (int x = 0; x < n; ++x) {
    // Swaps red and blue from byte order to float order. The values stay premultiplied and keep
    // their transfer curve.
    out[4 * x] = p[4 * x + 2] * k;
    out[4 * x + 1] = p[4 * x + 1] * k;
    out[4 * x + 2] = p[4 * x] * k;
    out[4 * x + 3] = p[4 * x + 3] * k;
  }
}
}  // namespace
void bytesToFloats(const uint8_t* p, int n, float* out) {
  bytesToFloatsCloned(p, n, out);
}

void srgbBytesToLinear(const uint8_t* p, int n, float* out) {
  const float* decode = srgbDecodeTable();
  for (int x = 0; x < n; ++x) {
    const uint8_t a = p[4 * x + 3];
    // In an opaque pixel the bytes are already straight colour, so a table lookup replaces the
    // division and the curve.
    if (a == 255) {
      out[4 * x] = decode[p[4 * x + 2]];
      out[4 * x + 1] = decode[p[4 * x + 1]];
      out[4 * x + 2] = decode[p[4 * x]];
      out[4 * x + 3] = 1;
    } else if (a == 0) {
      out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = out[4 * x + 3] = 0;
    } else {
      const float af = a / 255.0f;
      const float inv = 1.0f / af;
      // Divides out alpha, decodes, then multiplies alpha back in. The limit of 1 covers a channel
      // byte larger than its alpha, and quotients that rounding lifts just above 1.
      out[4 * x] = srgbToLinear(std::min(p[4 * x + 2] / 255.0f * inv, 1.0f)) * af;
      out[4 * x + 1] = srgbToLinear(std::min(p[4 * x + 1] / 255.0f * inv, 1.0f)) * af;
      out[4 * x + 2] = srgbToLinear(std::min(p[4 * x] / 255.0f * inv, 1.0f)) * af;
      out[4 * x + 3] = af;
    }
  }
}

void linearToSrgbBytes(const float* in, int n, uint8_t* out) {
  for (int x = 0; x < n; ++x) {
    const float a = clamp01(in[4 * x + 3]);
    if (a <= 0) {
      std::memset(out + 4 * x, 0, 4);
      continue;
    }
    const float inv = 1.0f / a;
    // Alpha is rounded to a byte first and the colours are multiplied by that byte, so none can
    // end up above the stored alpha. An alpha that rounds to 0 gives an all-zero pixel.
    const uint8_t ab = toByte(a);
    out[4 * x] = mul255(linearToSrgbByte(in[4 * x + 2] * inv), ab);
    out[4 * x + 1] = mul255(linearToSrgbByte(in[4 * x + 1] * inv), ab);
    out[4 * x + 2] = mul255(linearToSrgbByte(in[4 * x] * inv), ab);
    out[4 * x + 3] = ab;
  }
}

void linearToSrgbFloats(const float* in, int n, float* out) {
  for (int x = 0; x < n; ++x) {
    const float a = clamp01(in[4 * x + 3]);
    if (a <= 0) {
      out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = out[4 * x + 3] = 0;
      continue;
    }
    const float inv = 1.0f / a;
    // in and out may be the same row: alpha has been read already, and each channel depends on
    // nothing else but itself.
    for (int c = 0; c < 3; ++c) out[4 * x + c] = linearToSrgb(clamp01(in[4 * x + c] * inv)) * a;
    out[4 * x + 3] = a;
  }
}

pixman_image_t* pixmanImage(const RasterView& v) {
  pixman_format_code_t format;
  if (v.format == RasterFormat::bgra8) {
    // The x8 format makes pixman ignore the fourth byte and treat the pixels as fully opaque, so
    // an opaque view may hold anything there.
    format = v.opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
  } else {
    format = PIXMAN_rgba_float;
  }
  // The image refers to the view's memory and does not copy it, so the pixels must outlive the
  // image. The caller owns the returned reference and has to unref it.
  return pixman_image_create_bits_no_clear(format, v.rect.width(), v.rect.height(),
                                           reinterpret_cast<uint32_t*>(v.data), static_cast<int>(v.stride));
}

pixman_image_t* pixmanMask(const uint8_t* mask, int width, int height, ptrdiff_t stride) {
  // pixman takes a pointer to writable words, hence the const_cast; the mask stays unmodified as
  // long as the image is not used as a destination. pixman also requires the stride to be a
  // multiple of four bytes.
  return pixman_image_create_bits_no_clear(PIXMAN_a8, width, height,
                                           reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(mask)),
                                           static_cast<int>(stride));
}

pixman_image_t* pixmanOpacity(float opacity) {
  // A solid image for use as a mask, where alpha is what counts. pixman colours have 16 bits a
  // channel, so an opacity of 0.5 becomes 32768.
  pixman_color_t color{0, 0, 0, static_cast<uint16_t>(std::lround(clamp01(opacity) * 65535))};
  return pixman_image_create_solid_fill(&color);
}

}  // namespace pellavo::cpu
