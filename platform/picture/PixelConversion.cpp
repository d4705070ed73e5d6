#include "platform/picture/PixelConversion.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/Simd.h"

#include <algorithm>
#include <array>
#include <cmath>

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

// Integer coefficients for one matrix and range, applied to 8-bit R, G, B.
struct Encoder {
  int32_t yr, yg, yb, yOffset;
  int32_t ur, ug, ub, vr, vg, vb;  // chroma, applied to 4-pixel sums (hence >> kShift + 2)
  Encoder(ColorMatrix matrix, bool videoRange) {
    const LumaWeights w = weightsFor(matrix);
    const double kg = 1 - w.kr - w.kb;
    const double ys = videoRange ? 219.0 / 255.0 : 1.0;
    const double cs = videoRange ? 224.0 / 255.0 : 1.0;
    yr = fixedPoint(w.kr * ys);
    yg = fixedPoint(kg * ys);
    yb = fixedPoint(w.kb * ys);
    yOffset = ((videoRange ? 16 : 0) << kShift) + kOne / 2;
    const double cb = cs / (2 * (1 - w.kb));
    const double cr = cs / (2 * (1 - w.kr));
    ur = fixedPoint(-w.kr * cb);
    ug = fixedPoint(-kg * cb);
    ub = fixedPoint((1 - w.kb) * cb);
    vr = fixedPoint((1 - w.kr) * cr);
    vg = fixedPoint(-kg * cr);
    vb = fixedPoint(-w.kb * cr);
  }
};

inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

PELLAVO_SIMD_CLONES void encodeRows(const PixelBuffer& src, PixelBuffer& dst, const Encoder& e, int chromaBegin, int chromaEnd) {
  const int width = src.width();
  const int height = src.height();
  const int pairs = width / 2;
  const int64_t srcStride = src.bytesPerRow(0);
  const int64_t yStride = dst.bytesPerRow(0);
  const int64_t cStride = dst.bytesPerRow(1);
  const uint8_t* srcBase = src.plane(0);
  uint8_t* yBase = dst.plane(0);
  uint8_t* cBase = dst.plane(1);
  const int32_t cRound = (128 << (kShift + 2)) + (1 << (kShift + 1));
  for (int cy = chromaBegin; cy < chromaEnd; ++cy) {
    const int y0 = cy * 2;
    const int y1 = std::min(y0 + 1, height - 1);
    const uint8_t* s0 = srcBase + y0 * srcStride;
    const uint8_t* s1 = srcBase + y1 * srcStride;
    uint8_t* l0 = yBase + y0 * yStride;
    uint8_t* l1 = yBase + y1 * yStride;
    uint8_t* c = cBase + cy * cStride;
    for (int x = 0; x < pairs; ++x) {
      const uint8_t* a = s0 + x * 8;
      const uint8_t* b = s1 + x * 8;
      const int32_t b00 = a[0], g00 = a[1], r00 = a[2];
      const int32_t b01 = a[4], g01 = a[5], r01 = a[6];
      const int32_t b10 = b[0], g10 = b[1], r10 = b[2];
      const int32_t b11 = b[4], g11 = b[5], r11 = b[6];
      l0[2 * x] = static_cast<uint8_t>((e.yr * r00 + e.yg * g00 + e.yb * b00 + e.yOffset) >> kShift);
      l0[2 * x + 1] = static_cast<uint8_t>((e.yr * r01 + e.yg * g01 + e.yb * b01 + e.yOffset) >> kShift);
      l1[2 * x] = static_cast<uint8_t>((e.yr * r10 + e.yg * g10 + e.yb * b10 + e.yOffset) >> kShift);
      l1[2 * x + 1] = static_cast<uint8_t>((e.yr * r11 + e.yg * g11 + e.yb * b11 + e.yOffset) >> kShift);
      const int32_t rs = r00 + r01 + r10 + r11;
      const int32_t gs = g00 + g01 + g10 + g11;
      const int32_t bs = b00 + b01 + b10 + b11;
      c[2 * x] = clampByte((e.ur * rs + e.ug * gs + e.ub * bs + cRound) >> (kShift + 2));
      c[2 * x + 1] = clampByte((e.vr * rs + e.vg * gs + e.vb * bs + cRound) >> (kShift + 2));
    }
    if (width & 1) {
      const int x = width - 1;
      const uint8_t* a = s0 + x * 4;
      const uint8_t* b = s1 + x * 4;
      l0[x] = static_cast<uint8_t>((e.yr * a[2] + e.yg * a[1] + e.yb * a[0] + e.yOffset) >> kShift);
      l1[x] = static_cast<uint8_t>((e.yr * b[2] + e.yg * b[1] + e.yb * b[0] + e.yOffset) >> kShift);
      const int32_t rs = 2 * (a[2] + b[2]), gs = 2 * (a[1] + b[1]), bs = 2 * (a[0] + b[0]);
      c[2 * pairs] = clampByte((e.ur * rs + e.ug * gs + e.ub * bs + cRound) >> (kShift + 2));
      c[2 * pairs + 1] = clampByte((e.vr * rs + e.vg * gs + e.vb * bs + cRound) >> (kShift + 2));
    }
  }
}

}  // namespace

bool convertBgraToNv12(const PixelBuffer& source, PixelBuffer& destination, BandWorkers& workers) {
  if (source.format() != PixelFormat::bgra || destination.format() == PixelFormat::bgra) return false;
  if (source.width() != destination.width() || source.height() != destination.height()) return false;
  const Encoder encoder(destination.tags().matrix, destination.format() == PixelFormat::nv12Video);
  const int chromaRows = destination.planeHeight(1);
  workers.run(chromaRows, 16, [&](int begin, int end) { encodeRows(source, destination, encoder, begin, end); });
  return true;
}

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
      const int32_t yy = (l[x] - yOff) * yMul + kOne / 2;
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
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return table[static_cast<size_t>(v * kSteps + 0.5f)];
}

}  // namespace pellavo
