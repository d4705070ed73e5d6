#include "vision/matte/MatteRows.h"

#include "platform/picture/cpu/EightLanes.h"
#include "platform/picture/cpu/Simd.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pellavo::matte {

namespace {
PELLAVO_SIMD_CLONES void addWeightedBytesCloned(const uint8_t* bytes, int count, float weight, float* sum) {
  for (int i = 0; i < count; ++i) sum[i] += weight * static_cast<float>(bytes[i]);
}
}  // namespace
void addWeightedBytes(const uint8_t* bytes, int count, float weight, float* sum) {
  addWeightedBytesCloned(bytes, count, weight, sum);
}

namespace {
PELLAVO_SIMD_CLONES void windowSumsCloned(const float* in, int window, int count, float* out) {
  for (int x = 0; x < count; ++x) out[x] = in[x];
  for (int d = 1; d < window; ++d) {
    const float* shifted = in + d;
    for (int x = 0; x < count; ++x) out[x] += shifted[x];
  }
}
}  // namespace
void windowSums(const float* in, int window, int count, float* out) {
  windowSumsCloned(in, window, count, out);
}

namespace {
PELLAVO_SIMD_CLONES void addRowCloned(const float* row, int count, float* sum) {
  for (int i = 0; i < count; ++i) sum[i] += row[i];
}
}  // namespace
void addRow(const float* row, int count, float* sum) {
  addRowCloned(row, count, sum);
}

namespace {
// The outputs are said not to overlap the inputs: with six pointers to check
// against each other at run time the compiler left the loop scalar.
PELLAVO_SIMD_CLONES void enlargeRowCloned(const float* a0, const float* a1, const float* b0, const float* b1, float w,
                                          int count, float* __restrict a, float* __restrict b) {
  for (int i = 0; i < count; ++i) {
    a[i] = a0[i] + (a1[i] - a0[i]) * w;
    b[i] = b0[i] + (b1[i] - b0[i]) * w;
  }
}
}  // namespace
void enlargeRow(const float* a0, const float* a1, const float* b0, const float* b1, float w,
                int count, float* a, float* b) {
  enlargeRowCloned(a0, a1, b0, b1, w, count, a, b);
}

void AlongTaps::group() {
  const size_t count = i0.size();
  lane0.assign(count, 0), lane1.assign(count, 0);
  first0.assign(count / 8, -1), first1.assign(count / 8, -1);
  cpu::groupByEight(i0.data(), static_cast<int>(count), 0, lane0.data(), first0.data());
  cpu::groupByEight(i1.data(), static_cast<int>(count), 0, lane1.data(), first1.data());
}

namespace {
#if defined(__x86_64__)
#define PELLAVO_AVX2_ALONG 1
// Same operations in the same order as the scalar loop, lane for lane.
__attribute__((target("avx2"))) size_t widenAlongAvx2(const float* in, const AlongTaps& t, float* out) {
  const size_t count = t.i0.size();
  size_t x = 0;
  for (size_t block = 0; x + 8 <= count; x += 8, ++block) {
    if (t.first0[block] < 0 || t.first1[block] < 0) return x;
    const __m256i lanes0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.lane0.data() + x));
    const __m256i lanes1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.lane1.data() + x));
    const __m256 p = _mm256_permutevar8x32_ps(_mm256_loadu_ps(in + t.first0[block]), lanes0);
    const __m256 q = _mm256_permutevar8x32_ps(_mm256_loadu_ps(in + t.first1[block]), lanes1);
    const __m256 w = _mm256_loadu_ps(t.w.data() + x);
    _mm256_storeu_ps(out + x, _mm256_add_ps(p, _mm256_mul_ps(_mm256_sub_ps(q, p), w)));
  }
  return x;
}
const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif
}  // namespace

void widenAlong(const float* in, const AlongTaps& t, float* out) {
  size_t x = 0;
#if defined(PELLAVO_AVX2_ALONG)
  if (hasAvx2) x = widenAlongAvx2(in, t, out);
#endif
  for (; x < t.i0.size(); ++x) {
    const size_t i0 = static_cast<size_t>(t.i0[x]), i1 = static_cast<size_t>(t.i1[x]);
    out[x] = in[i0] + (in[i1] - in[i0]) * t.w[x];
  }
}

namespace {

constexpr int kRun = 64;

// Written with plain selects so that the loops become vector code.
inline float alphaOf(float a, float b, float lum) {
  float q = a * lum + b;
  q = q < 0.0f ? 0.0f : q;
  q = q > 1.0f ? 1.0f : q;
  float t = (q - 0.12f) / (0.88f - 0.12f);
  t = t < 0.0f ? 0.0f : t;
  t = t > 1.0f ? 1.0f : t;
  return t * t * (3.0f - 2.0f * t);
}

inline uint32_t greyWord(float q) {
  const auto v = static_cast<uint32_t>(static_cast<int>(q * 255 + 0.5f));
  return v | (v << 8) | (v << 16) | 0xff000000u;
}

}  // namespace

namespace {
PELLAVO_SIMD_CLONES void guidedAlphaRowCloned(const float* a, const float* b, const uint8_t* frame, bool bgra,
                                              float yScale, float yOffset, int width, uint8_t* out) {
  uint32_t words[kRun];
  // The luma's whole range: a · luma + b lies between its values at the two
  // ends, so a run whose coefficients keep both ends below the smoothstep's
  // foot (or above its top) is wholly 0 (or 1) whatever the frame holds, and
  // its frame pixels need not be read. The margin covers the rounding of
  // a · luma + b, whose coefficients stay far below 100 in size.
  const float lumLo = bgra ? 0.0f : yOffset, lumHi = bgra ? 1.0f : 255 * yScale + yOffset;
  constexpr float kMargin = 0.01f;
  for (int x0 = 0; x0 < width; x0 += kRun) {
    const int n = width - x0 < kRun ? width - x0 : kRun;
    if (n == kRun) {
      // Eight lanes at a time, written as vectors: the compiler would not
      // reorder a scalar minimum and maximum into vector code.
      using Floats8 = float __attribute__((vector_size(32)));
      using Ints8 = int32_t __attribute__((vector_size(32)));
      Floats8 lo = Floats8{} + 1e30f, hi = Floats8{} - 1e30f;
      Ints8 nan{};
      for (int j = 0; j < kRun; j += 8) {
        Floats8 av, bv;
        std::memcpy(&av, a + x0 + j, sizeof av);
        std::memcpy(&bv, b + x0 + j, sizeof bv);
        const Floats8 e0 = av * lumLo + bv, e1 = av * lumHi + bv;
        const Floats8 l = e0 < e1 ? e0 : e1, h = e0 < e1 ? e1 : e0;
        lo = l < lo ? l : lo;
        hi = h > hi ? h : hi;
        nan |= (e0 != e0) | (e1 != e1);
      }
      // A NaN, which the minimum and maximum pass over, sends the run down
      // the pixel loop.
      bool finite = true;
      float least = lo[0], most = hi[0];
      for (int k = 0; k < 8; ++k) {
        finite = finite && nan[k] == 0;
        least = lo[k] < least ? lo[k] : least;
        most = hi[k] > most ? hi[k] : most;
      }
      const bool none = finite && most <= 0.12f - kMargin, whole = finite && least >= 0.88f + kMargin;
      if (none || whole) {
        const uint32_t word = greyWord(whole ? 1.0f : 0.0f);
        for (int j = 0; j < kRun; ++j) std::memcpy(out + 4 * (x0 + j), &word, 4);
        continue;
      }
    }
    if (bgra && n == kRun) {
      for (int j = 0; j < kRun; ++j) {
        uint32_t v;
        std::memcpy(&v, frame + 4 * (x0 + j), 4);
        const float lum = (0.299f * static_cast<float>((v >> 16) & 255u) + 0.587f * static_cast<float>((v >> 8) & 255u) +
                           0.114f * static_cast<float>(v & 255u)) *
                          (1.0f / 255);
        words[j] = greyWord(alphaOf(a[x0 + j], b[x0 + j], lum));
      }
    } else if (n == kRun) {
      for (int j = 0; j < kRun; ++j)
        words[j] = greyWord(alphaOf(a[x0 + j], b[x0 + j], static_cast<float>(frame[x0 + j]) * yScale + yOffset));
    } else {
      for (int j = 0; j < n; ++j) {
        const int x = x0 + j;
        const float lum = bgra ? (0.299f * frame[4 * x + 2] + 0.587f * frame[4 * x + 1] + 0.114f * frame[4 * x]) * (1.0f / 255)
                               : static_cast<float>(frame[x]) * yScale + yOffset;
        words[j] = greyWord(alphaOf(a[x], b[x], lum));
      }
    }
    std::memcpy(out + 4 * x0, words, static_cast<size_t>(n) * 4);
  }
}
}  // namespace
void guidedAlphaRow(const float* a, const float* b, const uint8_t* frame, bool bgra, float yScale,
                    float yOffset, int width, uint8_t* out) {
  guidedAlphaRowCloned(a, b, frame, bgra, yScale, yOffset, width, out);
}

}  // namespace pellavo::matte
