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

void programRowsPortable(const ProgramRows& rows, int x, int gx) {
  const int w = rows.w, cw = w / 2;
  constexpr float k = 1.0f / 255.0f;
  for (; x < w; ++x) {
    const uint8_t* p = rows.r0 + 4 * x;
    const uint8_t* q = rows.r1 + 4 * x;
    rows.y0[x] = unorm((16 + 219 * k * (kR * p[2] + kG * p[1] + kB * p[0])) / 255.0f);
    rows.y1[x] = unorm((16 + 219 * k * (kR * q[2] + kG * q[1] + kB * q[0])) / 255.0f);
  }
  for (; gx < cw; ++gx) {
    const int px = 2 * gx, xl = std::max(px - 1, 0), xr = std::min(px + 1, w - 1);
    float sr = 0, sg = 0, sb = 0;
    for (const uint8_t* row : {rows.r0, rows.r1}) {
      const uint8_t* l = row + 4 * xl;
      const uint8_t* m = row + 4 * px;
      const uint8_t* r = row + 4 * xr;
      sb += l[0] + 2 * m[0] + r[0];
      sg += l[1] + 2 * m[1] + r[1];
      sr += l[2] + 2 * m[2] + r[2];
    }
    const Rgb a{0.125f * sr * k, 0.125f * sg * k, 0.125f * sb * k};
    const float l = luma(a);
    rows.c[2 * gx] = unorm((128 + 224 * (a.b - l) / 1.8556f) / 255.0f);
    rows.c[2 * gx + 1] = unorm((128 + 224 * (a.r - l) / 1.5748f) / 255.0f);
  }
}

#if defined(__x86_64__)
// Eight lanes doing the portable loop's float steps in its order, without
// fused multiply-adds, so that both loops give the same bytes. The program
// picture is converted on every frame an encoder takes; a 1080p picture
// takes this loop about a ninth of the portable loop's time.
#define PELLAVO_AVX2 __attribute__((target("avx2")))

// The portable loop's unorm on eight lanes, as eight int32.
PELLAVO_AVX2 inline __m256i unormAvx2(__m256 v) {
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

PELLAVO_AVX2 inline __m256i byteAvx2(__m256i pixels, int shift) {
  return _mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF));
}

// l + 2m + r of one channel, as int32.
PELLAVO_AVX2 inline __m256i channelSumAvx2(__m256i l, __m256i m, __m256i r, int shift) {
  return _mm256_add_epi32(_mm256_add_epi32(byteAvx2(l, shift), _mm256_slli_epi32(byteAvx2(m, shift), 1)),
                          byteAvx2(r, shift));
}

// unorm((128 + 224 × (c − l) / divisor) / 255), as the portable loop writes it.
PELLAVO_AVX2 inline __m256i chromaAvx2(__m256 c, __m256 l, float divisor) {
  const __m256 scaled =
      _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(224.0f), _mm256_sub_ps(c, l)), _mm256_set1_ps(divisor));
  return unormAvx2(_mm256_div_ps(_mm256_add_ps(_mm256_set1_ps(128.0f), scaled), _mm256_set1_ps(255.0f)));
}

PELLAVO_AVX2 void programRowsAvx2(const ProgramRows& rows) {
  const int w = rows.w;
  constexpr float k = 1.0f / 255.0f;
  const __m256 kr = _mm256_set1_ps(kR), kg = _mm256_set1_ps(kG), kb = _mm256_set1_ps(kB);
  const __m256 d255 = _mm256_set1_ps(255.0f);
  int x = 0;
  {
    const __m256 scale = _mm256_set1_ps(219 * k), sixteen = _mm256_set1_ps(16.0f);
    for (; x + 8 <= w; x += 8) {
      for (int row = 0; row < 2; ++row) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>((row ? rows.r1 : rows.r0) + 4 * x));
        const __m256 sum = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(kr, _mm256_cvtepi32_ps(byteAvx2(p, 16))),
                                                       _mm256_mul_ps(kg, _mm256_cvtepi32_ps(byteAvx2(p, 8)))),
                                         _mm256_mul_ps(kb, _mm256_cvtepi32_ps(byteAvx2(p, 0))));
        const __m256i y = unormAvx2(_mm256_div_ps(_mm256_add_ps(sixteen, _mm256_mul_ps(scale, sum)), d255));
        const __m256i words = _mm256_packus_epi32(y, y);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m128i eight = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>((row ? rows.y1 : rows.y0) + x), eight);
      }
    }
  }
  int gx = 0;
  {
    const __m256i evenOdd = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i up = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    const __m256 eighth = _mm256_set1_ps(0.125f), kv = _mm256_set1_ps(k);
    // Eight pairs: pixels 2gx - 1 to 2gx + 15 of both rows.
    for (; 2 * gx + 16 <= w; gx += 8) {
      __m256i sums[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
      for (const uint8_t* row : {rows.r0, rows.r1}) {
        const uint32_t* px = reinterpret_cast<const uint32_t*>(row) + 2 * gx;
        const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px)), evenOdd);
        const __m256i b =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 8)), evenOdd);
        const __m256i m = _mm256_permute2x128_si256(a, b, 0x20);  // pixels 2gx + 2j
        const __m256i r = _mm256_permute2x128_si256(a, b, 0x31);  // pixels 2gx + 2j + 1
        // Pixels 2gx + 2j - 1; the first pair of a row takes its own pixel.
        const int before = gx == 0 ? static_cast<int>(px[0]) : static_cast<int>(px[-1]);
        const __m256i l = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(r, up), _mm256_set1_epi32(before), 0x01);
        for (int ch = 0; ch < 3; ++ch) sums[ch] = _mm256_add_epi32(sums[ch], channelSumAvx2(l, m, r, 8 * ch));
      }
      const __m256 ab = _mm256_mul_ps(_mm256_mul_ps(eighth, _mm256_cvtepi32_ps(sums[0])), kv);
      const __m256 ag = _mm256_mul_ps(_mm256_mul_ps(eighth, _mm256_cvtepi32_ps(sums[1])), kv);
      const __m256 ar = _mm256_mul_ps(_mm256_mul_ps(eighth, _mm256_cvtepi32_ps(sums[2])), kv);
      const __m256 l =
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(kr, ar), _mm256_mul_ps(kg, ag)), _mm256_mul_ps(kb, ab));
      const __m256i pairs =
          _mm256_or_si256(chromaAvx2(ab, l, 1.8556f), _mm256_slli_epi32(chromaAvx2(ar, l, 1.5748f), 8));
      const __m256i words = _mm256_packus_epi32(pairs, pairs);
      const __m128i sixteen = _mm_unpacklo_epi64(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.c + 2 * gx), sixteen);
    }
  }
  programRowsPortable(rows, x, gx);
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

bool ambientAverage(const PixelBuffer& s, PixelBuffer& d, BandWorkers& workers) {
  if (s.format() != PixelFormat::bgra || d.format() != PixelFormat::bgra || d.width() <= 0 || d.height() <= 0)
    return false;
  const double sx = double(s.width()) / d.width(), sy = double(s.height()) / d.height();
  workers.run(d.height(), 4, [&](int begin, int end) {
    for (int gy = begin; gy < end; ++gy) {
      const int ay = static_cast<int>(std::floor(gy * sy));
      const int by = std::max(ay + 1, std::min(static_cast<int>(std::floor((gy + 1) * sy)), s.height()));
      for (int gx = 0; gx < d.width(); ++gx) {
        const int ax = static_cast<int>(std::floor(gx * sx));
        const int bx = std::max(ax + 1, std::min(static_cast<int>(std::floor((gx + 1) * sx)), s.width()));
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
