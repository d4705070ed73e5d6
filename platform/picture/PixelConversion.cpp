/*
 * Converts between premultiplied BGRA and 4:2:0 pictures, blends BGRA over a 4:2:0 frame, and maps
 * sRGB to linear light and back. Colour sums use integers with 16 fraction bits, whose weights are
 * built once per call from the tagged matrix. Encoding and blending go through BandWorkers in
 * bands of chroma rows, each standing for two luma rows, while decoding runs in the calling
 * thread.
 */
#include "platform/picture/PixelConversion.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/Nv12Rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

struct LumaWeights {
  double kr, kb;
};

LumaWeights weightsFor(ColorMatrix matrix) {
  switch (matrix) {
    case ColorMatrix::bt601: return {0.299, 0.114};
    case ColorMatrix::bt2020: return {0.2627, 0.0593};
    case ColorMatrix::bt709:
    case ColorMatrix::unspecified: break;
  }
  return {0.2126, 0.0722};
}

constexpr int kShift = 16;
constexpr int32_t kOne = 1 << kShift;

int32_t fixedPoint(double v) { return static_cast<int32_t>(std::lround(v * kOne)); }

inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Whether the eight BGRA pixels from `p` are all fully transparent.
bool clearPixels(const uint8_t* p) {
  // One test covers all 32 bytes. In little-endian order the mask picks bytes 3 and 7 of each
  // word, the alphas of its two pixels.
  uint64_t q[4];
  std::memcpy(q, p, sizeof q);
  constexpr uint64_t kAlphas = 0xff000000ff000000ull;
  return ((q[0] | q[1] | q[2] | q[3]) & kAlphas) == 0;
}

}  // namespace

namespace cpu {

Nv12Weights nv12Weights(ColorMatrix matrix, bool videoRange) {
  const LumaWeights w = weightsFor(matrix);
  const double kg = 1 - w.kr - w.kb;
  const double ys = videoRange ? 219.0 / 255.0 : 1.0;
  const double cs = videoRange ? 224.0 / 255.0 : 1.0;
  // The chroma scales bring B - Y and R - Y to a span of one: in full range the blue weight of U
  // is (1 - kb) / (2 * (1 - kb)) = 0.5, stored as 32768. The three weights of U, like those of V,
  // add up to about zero, so grey gives neutral chroma.
  const double cb = cs / (2 * (1 - w.kb));
  const double cr = cs / (2 * (1 - w.kr));
  Nv12Weights e{};
  e.yr = fixedPoint(w.kr * ys);
  e.yg = fixedPoint(kg * ys);
  e.yb = fixedPoint(w.kb * ys);
  // Holds the luma offset plus one half, so that dropping the fraction bits rounds to nearest.
  e.yOffset = ((videoRange ? 16 : 0) << kShift) + kOne / 2;
  e.ur = fixedPoint(-w.kr * cb);
  e.ug = fixedPoint(-kg * cb);
  e.ub = fixedPoint((1 - w.kb) * cb);
  e.vr = fixedPoint((1 - w.kr) * cr);
  e.vg = fixedPoint(-kg * cr);
  e.vb = fixedPoint(-w.kb * cr);
  return e;
}

}  // namespace cpu

bool convertBgraToNv12(const PixelBuffer& source, PixelBuffer& destination, BandWorkers& workers) {
  if (source.format() != PixelFormat::bgra || destination.format() == PixelFormat::bgra) return false;
  if (source.width() != destination.width() || source.height() != destination.height()) return false;
  const cpu::Nv12Weights weights =
      cpu::nv12Weights(destination.tags().matrix, destination.format() == PixelFormat::nv12Video);
  const cpu::Nv12Job job{source.plane(0),      source.bytesPerRow(0), destination.plane(0), destination.bytesPerRow(0),
                         destination.plane(1), destination.bytesPerRow(1), source.width(), source.height()};
  const cpu::Nv12RowsFunction rows = cpu::nv12RowsForThisMachine();
  // Counted in chroma rows, so a pair of luma rows and its chroma row never fall into different
  // bands.
  workers.run(destination.planeHeight(1), 16, [&](int begin, int end) { rows(job, weights, begin, end); });
  return true;
}

bool blendBgraOverNv12(const PixelBuffer& over, PixelBuffer& frame, int left, int top, BandWorkers& workers) {
  if (over.format() != PixelFormat::bgra || frame.format() == PixelFormat::bgra) return false;
  const int w = over.width(), h = over.height();
  // The OR has its low bit set when any of the four is odd. Odd values would split a chroma pair,
  // which serves two by two pixels.
  if (left < 0 || top < 0 || ((left | top | w | h) & 1) || left + w > frame.width() || top + h > frame.height())
    return false;
  const bool video = frame.format() == PixelFormat::nv12Video;
  const cpu::Nv12Weights e = cpu::nv12Weights(frame.tags().matrix, video);
  static const cpu::Nv12BlendFunction vector = cpu::nv12BlendAvx2();
  workers.run(h / 2, 16, [&](int begin, int end) {
    for (int cy = begin; cy < end; ++cy) {
      // Chroma is offset by left, not left / 2: a pair takes two bytes and serves two columns, so
      // its byte offset equals the even pixel column.
      cpu::Nv12Blend rows{{over.row(2 * cy), over.row(2 * cy + 1)},
                          {frame.plane(0) + int64_t(top + 2 * cy) * frame.bytesPerRow(0) + left,
                           frame.plane(0) + int64_t(top + 2 * cy + 1) * frame.bytesPerRow(0) + left},
                          frame.plane(1) + int64_t(top / 2 + cy) * frame.bytesPerRow(1) + left,
                          w / 2,
                          video ? 16 : 0};
      // A caption's band is mostly clear: only the pairs between a row
      // pair's first and last drawn eight columns are blended.
      const auto clear = [&](int x) { return clearPixels(rows.over[0] + 4 * x) && clearPixels(rows.over[1] + 4 * x); };
      // With 32 columns and only column 18 drawn, from stops at 16 and to at 24, leaving 4 pairs.
      int from = 0, to = w;
      while (from + 8 <= to && clear(from)) from += 8;
      while (to - 8 >= from && clear(to - 8)) to -= 8;
      if (from >= to) continue;
      for (int k = 0; k < 2; ++k) rows.over[k] += 4 * from, rows.luma[k] += from;
      rows.chroma += from;
      rows.pairs = (to - from) / 2;
      if (vector)
        vector(rows, e);
      else
        cpu::blendNv12RowsTail(rows, e, 0);
    }
  });
  return true;
}

// Applies the inverse weights and repeats each chroma pair over its two by two pixels, without
// smoothing. Nothing is checked: the source must be 4:2:0, the ranges inside it, and out large
// enough for the rectangle.
void convertNv12ToBgra(const PixelBuffer& src, int firstRow, int endRow, int firstColumn, int endColumn,
                       uint8_t* out, int64_t bytesPerRow) {
  const LumaWeights w = weightsFor(src.tags().matrix);
  const double kg = 1 - w.kr - w.kb;
  const bool video = src.format() == PixelFormat::nv12Video;
  const double ys = video ? 255.0 / 219.0 : 1.0;
  const double cs = video ? 255.0 / 224.0 : 1.0;
  const int32_t yMul = fixedPoint(ys);
  const int32_t yOff = video ? 16 : 0;
  const int32_t rv = fixedPoint(2 * (1 - w.kr) * cs);
  const int32_t gu = fixedPoint(-2 * (1 - w.kb) * w.kb / kg * cs);
  const int32_t gv = fixedPoint(-2 * (1 - w.kr) * w.kr / kg * cs);
  const int32_t bu = fixedPoint(2 * (1 - w.kb) * cs);
  for (int y = firstRow; y < endRow; ++y) {
    const uint8_t* l = src.plane(0) + static_cast<int64_t>(y) * src.bytesPerRow(0);
    const uint8_t* c = src.plane(1) + static_cast<int64_t>(y / 2) * src.bytesPerRow(1);
    uint8_t* o = out + static_cast<int64_t>(y - firstRow) * bytesPerRow;
    for (int x = firstColumn; x < endColumn; ++x) {
      // Video white: (235 - 16) * 76309 plus the half, shifted down by 16, is 255.
      const int32_t yy = (l[x] - yOff) * yMul + kOne / 2;
      // Clearing the low bit sends columns 6 and 7 to the same bytes, 6 for U and 7 for V.
      const int32_t u = c[(x & ~1)] - 128;
      const int32_t v = c[(x & ~1) + 1] - 128;
      uint8_t* p = o + 4 * (x - firstColumn);
      p[0] = clampByte((yy + bu * u) >> kShift);
      p[1] = clampByte((yy + gu * u + gv * v) >> kShift);
      p[2] = clampByte((yy + rv * v) >> kShift);
      p[3] = 255;
    }
  }
}

float srgbToLinear(float v) {
  if (v <= 0.04045f) return v / 12.92f;
  return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float v) {
  if (v <= 0.0031308f) return v * 12.92f;
  return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

const float* srgbDecodeTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = srgbToLinear(static_cast<float>(i) / 255.0f);
    return t;
  }();
  return table.data();
}

uint8_t linearToSrgbByte(float v) {
  constexpr int kSteps = 4096;
  static const std::array<uint8_t, kSteps + 1> table = [] {
    std::array<uint8_t, kSteps + 1> t{};
    for (int i = 0; i <= kSteps; ++i) {
      t[static_cast<size_t>(i)] =
          static_cast<uint8_t>(std::lround(linearToSrgb(static_cast<float>(i) / kSteps) * 255.0f));
    }
    return t;
  }();
  // Written as a negation so that NaN also gives 0; both tests keep the index within the table.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  // The index rounds to the nearest of 4097 entries: 0.5 becomes 2048, which holds 188.
  return table[static_cast<size_t>(v * kSteps + 0.5f)];
}

}  // namespace pellavo
