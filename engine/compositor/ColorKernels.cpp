#include "engine/compositor/ColorKernels.h"

#include "platform/picture/BandWorkers.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pellavo::colorkernels {

namespace {

constexpr float kR = 0.2126f, kG = 0.7152f, kB = 0.0722f;
constexpr int kBand = 16;  // chroma rows per band (32 luma rows)

inline uint8_t unorm(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb texel(const PixelBuffer& s, int x, int y) {
  const uint8_t* p = s.row(y) + x * 4;
  constexpr float k = 1.0f / 255.0f;
  return {p[2] * k, p[1] * k, p[0] * k};
}

inline float luma(const Rgb& c) { return kR * c.r + kG * c.g + kB * c.b; }

// Bilinear, clamp to edge, at normalised coordinates (first row at the top).
inline Rgb sampleLinear(const PixelBuffer& s, float u, float v) {
  const float fx = u * s.width() - 0.5f, fy = v * s.height() - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float ax = fx - x0, ay = fy - y0;
  auto cx = [&](int x) { return std::clamp(x, 0, s.width() - 1); };
  auto cy = [&](int y) { return std::clamp(y, 0, s.height() - 1); };
  const Rgb a = texel(s, cx(x0), cy(y0)), b = texel(s, cx(x0 + 1), cy(y0));
  const Rgb c = texel(s, cx(x0), cy(y0 + 1)), d = texel(s, cx(x0 + 1), cy(y0 + 1));
  auto mix = [&](float p, float q, float r, float t) {
    return (p * (1 - ax) + q * ax) * (1 - ay) + (r * (1 - ax) + t * ax) * ay;
  };
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b)};
}

bool sameEvenSize(const PixelBuffer& s, const PixelBuffer& d) {
  return s.format() == PixelFormat::bgra && s.width() == d.width() && s.height() == d.height() &&
         d.width() % 2 == 0 && d.height() % 2 == 0 && d.width() > 0 && d.height() > 0;
}

// One 2×2 block at chroma position (gx, gy) in full range, from four colours.
inline void writeFullBlock(PixelBuffer& d, int gx, int gy, const Rgb q[4]) {
  uint8_t* y0 = d.plane(0) + static_cast<ptrdiff_t>(2 * gy) * d.bytesPerRow(0) + 2 * gx;
  uint8_t* y1 = y0 + d.bytesPerRow(0);
  y0[0] = unorm(luma(q[0]));
  y0[1] = unorm(luma(q[1]));
  y1[0] = unorm(luma(q[2]));
  y1[1] = unorm(luma(q[3]));
  const Rgb a{(q[0].r + q[1].r + q[2].r + q[3].r) / 4, (q[0].g + q[1].g + q[2].g + q[3].g) / 4,
              (q[0].b + q[1].b + q[2].b + q[3].b) / 4};
  const float l = luma(a);
  uint8_t* c = d.plane(1) + static_cast<ptrdiff_t>(gy) * d.bytesPerRow(1) + 4 * gx / 2;
  c[0] = unorm((a.b - l) / 1.8556f + 128.0f / 255.0f);
  c[1] = unorm((a.r - l) / 1.5748f + 128.0f / 255.0f);
}

}  // namespace

bool toNV12(const PixelBuffer& s, PixelBuffer& d, BandWorkers& workers) {
  if (d.format() != PixelFormat::nv12Full || !sameEvenSize(s, d)) return false;
  const int cw = d.width() / 2;
  workers.run(d.height() / 2, kBand, [&](int begin, int end) {
    for (int gy = begin; gy < end; ++gy)
      for (int gx = 0; gx < cw; ++gx) {
        const Rgb q[4] = {texel(s, 2 * gx, 2 * gy), texel(s, 2 * gx + 1, 2 * gy), texel(s, 2 * gx, 2 * gy + 1),
                          texel(s, 2 * gx + 1, 2 * gy + 1)};
        writeFullBlock(d, gx, gy, q);
      }
  });
  return true;
}

bool historyNV12(const PixelBuffer& s, PixelBuffer& d, BandWorkers& workers) {
  if (s.format() != PixelFormat::bgra || d.format() != PixelFormat::nv12Full || d.width() % 2 || d.height() % 2 ||
      d.width() <= 0 || d.height() <= 0)
    return false;
  const int cw = d.width() / 2;
  const float iw = 1.0f / d.width(), ih = 1.0f / d.height();
  workers.run(d.height() / 2, kBand, [&](int begin, int end) {
    for (int gy = begin; gy < end; ++gy)
      for (int gx = 0; gx < cw; ++gx) {
        Rgb q[4];
        for (int j = 0; j < 4; ++j) {
          const float x = 2 * gx + (j % 2) + 0.5f, y = 2 * gy + (j / 2) + 0.5f;
          q[j] = sampleLinear(s, x * iw, y * ih);
        }
        writeFullBlock(d, gx, gy, q);
      }
  });
  return true;
}

namespace {

// One pair of rows of programNV12: luma from column `x` on, chroma from pair `gx` on.
struct ProgramRows {
  const uint8_t* r0;
  const uint8_t* r1;
  uint8_t* y0;
  uint8_t* y1;
  uint8_t* c;
  int w;
};

// The encoders' conversion in fixed point: the BT.709 weights times the
// video range's 219/255 in 15 bits for luma; for chroma, on the sums of the
// [1 2 1] taps of both rows (eight times the average, up to 2040), the
// weights of B − Y (R − Y) times 224 / (255 · 8 · 1.8556 (1.5748)) in 18
// bits. Each is within 0.02 of the float value before its rounding, so a
// sample is never more than a level from the exact conversion.
constexpr int kYR = 5983, kYG = 20127, kYB = 2032;
constexpr int kYBias = (16 << 15) + (1 << 14);  // 16.5: the offset and the rounding
constexpr int kCbR = -3298, kCbG = -11094, kCbB = 14392;
constexpr int kCrR = 14392, kCrG = -13073, kCrB = -1320;
constexpr int kCBias = (128 << 18) + (1 << 17);  // 128.5

inline uint8_t lumaOf(const uint8_t* p) { return static_cast<uint8_t>((kYR * p[2] + kYG * p[1] + kYB * p[0] + kYBias) >> 15); }

void programRowsPortable(const ProgramRows& rows, int x, int gx) {
  const int w = rows.w, cw = w / 2;
  for (; x < w; ++x) {
    rows.y0[x] = lumaOf(rows.r0 + 4 * x);
    rows.y1[x] = lumaOf(rows.r1 + 4 * x);
  }
  for (; gx < cw; ++gx) {
    const int px = 2 * gx, xl = std::max(px - 1, 0), xr = std::min(px + 1, w - 1);
    int sr = 0, sg = 0, sb = 0;
    for (const uint8_t* row : {rows.r0, rows.r1}) {
      const uint8_t* l = row + 4 * xl;
      const uint8_t* m = row + 4 * px;
      const uint8_t* r = row + 4 * xr;
      sb += l[0] + 2 * m[0] + r[0];
      sg += l[1] + 2 * m[1] + r[1];
      sr += l[2] + 2 * m[2] + r[2];
    }
    rows.c[2 * gx] = static_cast<uint8_t>((kCbR * sr + kCbG * sg + kCbB * sb + kCBias) >> 18);
    rows.c[2 * gx + 1] = static_cast<uint8_t>((kCrR * sr + kCrG * sg + kCrB * sb + kCBias) >> 18);
  }
}

#if defined(__x86_64__)
// The portable loop's integer steps on eight lanes, so that both loops give
// the same bytes. The program picture is converted on every frame an
// encoder takes.
#define PELLAVO_AVX2 __attribute__((target("avx2")))

// Pairs 0 to 3 of a step: left, middle twice and right, pixels 2j − 1, 2j and
// 2j + 1, from the even and the odd pixels' sums and the one left of the
// step's first in the top lane of `left`; then the bias and the shift.
PELLAVO_AVX2 inline __m128i chromaTapsAvx2(__m128i even, __m128i odd, __m128i left, __m128i bias) {
  const __m128i before = _mm_alignr_epi8(odd, left, 12);
  const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(even, 1), odd), before);
  return _mm_srai_epi32(_mm_add_epi32(sum, bias), 18);
}

// Chroma is linear in the samples, so each pixel's weighted B − Y (R − Y)
// sum is taken once, on both rows added together, and the [1 2 1] taps then
// add those: the same integers as the portable loop's weights on tap sums,
// from 16-bit multiply-adds instead of 32-bit products. Luma and chroma
// share one pass over the pixels: eight of them, four chroma pairs, a step.
PELLAVO_AVX2 void programRowsAvx2(const ProgramRows& rows) {
  const int w = rows.w;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lumaWeights = _mm256_setr_epi16(kYB, kYG, kYR, 0, kYB, kYG, kYR, 0, kYB, kYG, kYR, 0, kYB, kYG, kYR, 0);
  const __m256i cbWeights =
      _mm256_setr_epi16(kCbB, kCbG, kCbR, 0, kCbB, kCbG, kCbR, 0, kCbB, kCbG, kCbR, 0, kCbB, kCbG, kCbR, 0);
  const __m256i crWeights =
      _mm256_setr_epi16(kCrB, kCrG, kCrR, 0, kCrB, kCrG, kCrR, 0, kCrB, kCrG, kCrR, 0, kCrB, kCrG, kCrR, 0);
  const __m256i lumaBias = _mm256_set1_epi32(kYBias);
  const __m128i chromaBias = _mm_set1_epi32(kCBias);
  const __m256i evenOdd = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  // The weighted sum of the pixel left of this step's first, in the top lane.
  __m128i cbLeft = _mm_setzero_si128(), crLeft = _mm_setzero_si128();
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    // Pixels 0 1 | 4 5 (lo) and 2 3 | 6 7 (hi) of each row as words.
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.r0 + 4 * x));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.r1 + 4 * x));
    const __m256i lo0 = _mm256_unpacklo_epi8(p0, zero), hi0 = _mm256_unpackhi_epi8(p0, zero);
    const __m256i lo1 = _mm256_unpacklo_epi8(p1, zero), hi1 = _mm256_unpackhi_epi8(p1, zero);
    for (int row = 0; row < 2; ++row) {
      // B·wb + G·wg and R·wr per pixel, then their sums: 0 1 2 3 | 4 5 6 7.
      const __m256i lo = _mm256_madd_epi16(row ? lo1 : lo0, lumaWeights);
      const __m256i hi = _mm256_madd_epi16(row ? hi1 : hi0, lumaWeights);
      const __m256i y = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(lo, hi), lumaBias), 15);
      const __m256i words = _mm256_packus_epi32(y, y);
      const __m256i bytes = _mm256_packus_epi16(words, words);
      const __m128i eight = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>((row ? rows.y1 : rows.y0) + x), eight);
    }
    // Both rows' samples (up to 510, still words), weighted per pixel: even pixels | odd pixels.
    const __m256i lo = _mm256_add_epi16(lo0, lo1), hi = _mm256_add_epi16(hi0, hi1);
    const __m256i cb = _mm256_permutevar8x32_epi32(
        _mm256_hadd_epi32(_mm256_madd_epi16(lo, cbWeights), _mm256_madd_epi16(hi, cbWeights)), evenOdd);
    const __m256i cr = _mm256_permutevar8x32_epi32(
        _mm256_hadd_epi32(_mm256_madd_epi16(lo, crWeights), _mm256_madd_epi16(hi, crWeights)), evenOdd);
    const __m128i cbEven = _mm256_castsi256_si128(cb), cbOdd = _mm256_extracti128_si256(cb, 1);
    const __m128i crEven = _mm256_castsi256_si128(cr), crOdd = _mm256_extracti128_si256(cr, 1);
    // A row's first pair takes its own pixel for the one left of it.
    if (x == 0) {
      cbLeft = _mm_shuffle_epi32(cbEven, 0);
      crLeft = _mm_shuffle_epi32(crEven, 0);
    }
    const __m128i pairs = _mm_or_si128(chromaTapsAvx2(cbEven, cbOdd, cbLeft, chromaBias),
                                       _mm_slli_epi32(chromaTapsAvx2(crEven, crOdd, crLeft, chromaBias), 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.c + x), _mm_packus_epi32(pairs, pairs));
    cbLeft = cbOdd;
    crLeft = crOdd;
  }
  programRowsPortable(rows, x, x / 2);
}
#undef PELLAVO_AVX2
#endif

bool hasAvx2() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

}  // namespace

void programRowPair(const PixelBuffer& s, PixelBuffer& d, int gy, Loop loop) {
  uint8_t* y0 = d.plane(0) + static_cast<ptrdiff_t>(2 * gy) * d.bytesPerRow(0);
  const ProgramRows rows{s.row(2 * gy), s.row(2 * gy + 1), y0, y0 + d.bytesPerRow(0),
                         d.plane(1) + static_cast<ptrdiff_t>(gy) * d.bytesPerRow(1), d.width()};
#if defined(__x86_64__)
  if (loop == Loop::fastest && hasAvx2()) {
    programRowsAvx2(rows);
    return;
  }
#endif
  programRowsPortable(rows, 0, 0);
}

bool programNV12Fits(const PixelBuffer& s, const PixelBuffer& d) {
  return d.format() == PixelFormat::nv12Video && sameEvenSize(s, d);
}

bool programNV12(const PixelBuffer& s, PixelBuffer& d, BandWorkers& workers, Loop loop) {
  if (!programNV12Fits(s, d)) return false;
  workers.run(d.height() / 2, kBand, [&](int begin, int end) {
    for (int gy = begin; gy < end; ++gy) programRowPair(s, d, gy, loop);
  });
  return true;
}

int ambientRows(int sourceWidth, int sourceHeight) {
  if (sourceWidth <= 0) return 1;
  return std::max(1, static_cast<int>(std::lround(double(sourceHeight) * 48.0 / sourceWidth)));
}

bool ambientAverage(const PixelBuffer& s, PixelBuffer& d, BandWorkers& workers, const std::vector<QRect>* onlyWhere) {
  if (s.format() != PixelFormat::bgra || d.format() != PixelFormat::bgra || d.width() <= 0 || d.height() <= 0)
    return false;
  const double sx = double(s.width()) / d.width(), sy = double(s.height()) / d.height();
  const auto rowsOf = [&](int gy) {
    const int ay = static_cast<int>(std::floor(gy * sy));
    return std::pair{ay, std::max(ay + 1, std::min(static_cast<int>(std::floor((gy + 1) * sy)), s.height()))};
  };
  const auto columnsOf = [&](int gx) {
    const int ax = static_cast<int>(std::floor(gx * sx));
    return std::pair{ax, std::max(ax + 1, std::min(static_cast<int>(std::floor((gx + 1) * sx)), s.width()))};
  };
  // The blocks to average again: all, or those holding a pixel of the areas.
  std::vector<char> due(static_cast<size_t>(d.width()) * d.height(), onlyWhere ? 0 : 1);
  if (onlyWhere)
    for (int gy = 0; gy < d.height(); ++gy) {
      const auto [ay, by] = rowsOf(gy);
      for (int gx = 0; gx < d.width(); ++gx) {
        const auto [ax, bx] = columnsOf(gx);
        const QRect block(ax, ay, bx - ax, by - ay);
        for (const QRect& area : *onlyWhere)
          if (area.intersects(block)) due[static_cast<size_t>(gy) * d.width() + gx] = 1;
      }
    }
  workers.run(d.height(), 4, [&](int begin, int end) {
    for (int gy = begin; gy < end; ++gy) {
      const auto [ay, by] = rowsOf(gy);
      for (int gx = 0; gx < d.width(); ++gx) {
        if (!due[static_cast<size_t>(gy) * d.width() + gx]) continue;
        const auto [ax, bx] = columnsOf(gx);
        uint64_t sum[4] = {0, 0, 0, 0};
        for (int y = ay; y < by; ++y) {
          const uint8_t* p = s.row(y);
          for (int x = ax; x < bx; ++x)
            for (int ch = 0; ch < 4; ++ch) sum[ch] += p[4 * x + ch];
        }
        const double n = double(bx - ax) * (by - ay);
        uint8_t* o = d.row(gy) + 4 * gx;
        for (int ch = 0; ch < 4; ++ch) o[ch] = static_cast<uint8_t>(std::lround(sum[ch] / n));
      }
    }
  });
  return true;
}

bool scaleLinear(const PixelBuffer& s, PixelBuffer& d, BandWorkers& workers) {
  if (s.format() != PixelFormat::bgra || d.format() != PixelFormat::bgra || d.width() <= 0 || d.height() <= 0)
    return false;
  const float iw = 1.0f / d.width(), ih = 1.0f / d.height();
  workers.run(d.height(), 32, [&](int begin, int end) {
    for (int gy = begin; gy < end; ++gy) {
      uint8_t* o = d.row(gy);
      const float v = (gy + 0.5f) * ih;
      const float fy = v * s.height() - 0.5f;
      const int y0 = static_cast<int>(std::floor(fy));
      const float ay = fy - y0;
      const uint8_t* ra = s.row(std::clamp(y0, 0, s.height() - 1));
      const uint8_t* rb = s.row(std::clamp(y0 + 1, 0, s.height() - 1));
      for (int gx = 0; gx < d.width(); ++gx) {
        const float fx = (gx + 0.5f) * iw * s.width() - 0.5f;
        const int x0 = static_cast<int>(std::floor(fx));
        const float ax = fx - x0;
        const int xa = 4 * std::clamp(x0, 0, s.width() - 1), xb = 4 * std::clamp(x0 + 1, 0, s.width() - 1);
        for (int ch = 0; ch < 4; ++ch) {
          const float top = ra[xa + ch] * (1 - ax) + ra[xb + ch] * ax;
          const float bottom = rb[xa + ch] * (1 - ax) + rb[xb + ch] * ax;
          o[4 * gx + ch] = static_cast<uint8_t>(std::clamp(top * (1 - ay) + bottom * ay + 0.5f, 0.0f, 255.0f));
        }
      }
    }
  });
  return true;
}

}  // namespace pellavo::colorkernels
