#include "speech/whisper/WhisperKernels.h"

#include "platform/picture/cpu/Simd.h"
#include "speech/whisper/WhisperPack.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pellavo::whisper {

namespace {

constexpr int kLanes = 8;

// e^x for x ≤ 0 (a softmax's shifted scores), to a few units in the last
// place: 2^n · e^r with |r| ≤ ln 2 / 2 and a degree-6 polynomial for e^r.
// Branch-free so that a loop over it vectorises.
inline float expNegative(float x) {
  x = std::max(x, -87.0f);
  const float n = std::nearbyint(x * 1.44269504f);
  const float r = x - n * 0.693145752f - n * 1.42860677e-6f;
  float p = 1.38888889e-3f;
  p = p * r + 8.33333333e-3f;
  p = p * r + 4.16666667e-2f;
  p = p * r + 1.66666667e-1f;
  p = p * r + 0.5f;
  p = p * r + 1.0f;
  p = p * r + 1.0f;
  return p * std::bit_cast<float>(int32_t(n + 127.0f) << 23);
}

// The largest of n values, eight lanes at a time (inlined into each clone).
inline float peakOf(const float* x, int n) {
  float lanes[kLanes];
  std::fill(lanes, lanes + kLanes, x[0]);
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], x[i + k]);
  float peak = *std::max_element(lanes, lanes + kLanes);
  for (; i < n; ++i) peak = std::max(peak, x[i]);
  return peak;
}

PELLAVO_SIMD_CLONES void softmaxCloned(float* x, int n) {
  const float peak = peakOf(x, n);
  float lanes[kLanes] = {};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int k = 0; k < kLanes; ++k) lanes[k] += x[i + k] = expNegative(x[i + k] - peak);
  float sum = 0;
  for (float v : lanes) sum += v;
  for (; i < n; ++i) sum += x[i] = expNegative(x[i] - peak);
  const float inv = 1.0f / sum;
  for (i = 0; i < n; ++i) x[i] *= inv;
}

PELLAVO_SIMD_CLONES void logSoftmaxCloned(const float* in, float* out, int n) {
  const float peak = peakOf(in, n);
  // A suppressed entry's term underflows to nothing.
  float lanes[kLanes] = {};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int k = 0; k < kLanes; ++k) lanes[k] += expNegative(in[i + k] - peak);
  float sum = 0;
  for (float v : lanes) sum += v;
  for (; i < n; ++i) sum += expNegative(in[i] - peak);
  const float shift = peak + std::log(sum);
  for (i = 0; i < n; ++i) out[i] = in[i] - shift;
}

PELLAVO_SIMD_CLONES void geluCloned(float* x, size_t n) {
  // Abramowitz and Stegun 7.1.26 for erf(|x| / √2), its sign restored.
  for (size_t i = 0; i < n; ++i) {
    const float v = x[i];
    const float a = std::fabs(v) * 0.707106781f;
    const float t = 1.0f / (1.0f + 0.3275911f * a);
    float p = 1.061405429f;
    p = p * t - 1.453152027f;
    p = p * t + 1.421413741f;
    p = p * t - 0.284496736f;
    p = p * t + 0.254829592f;
    const float erf = 1.0f - p * t * expNegative(-a * a);
    x[i] = 0.5f * v * (1.0f + std::copysign(erf, v));
  }
}

PELLAVO_SIMD_CLONES void layerNormCloned(const float* x, float* y, const float* w, const float* b, int rows, int n) {
  for (int r = 0; r < rows; ++r) {
    const float* in = x + size_t(r) * size_t(n);
    float* out = y + size_t(r) * size_t(n);
    float lanes[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
      for (int k = 0; k < kLanes; ++k) lanes[k] += in[i + k];
    float mean = 0;
    for (float v : lanes) mean += v;
    for (; i < n; ++i) mean += in[i];
    mean /= float(n);
    std::fill(lanes, lanes + kLanes, 0.0f);
    i = 0;
    for (; i + kLanes <= n; i += kLanes)
      for (int k = 0; k < kLanes; ++k) {
        const float c = in[i + k] - mean;
        lanes[k] += c * c;
      }
    float var = 0;
    for (float v : lanes) var += v;
    for (; i < n; ++i) var += (in[i] - mean) * (in[i] - mean);
    const float inv = 1.0f / std::sqrt(var / float(n) + 1e-5f);
    for (i = 0; i < n; ++i) out[i] = (in[i] - mean) * inv * w[i] + b[i];
  }
}

// Sixteen products a step in two groups of eight lanes, each lane's sum
// kept apart, then the lanes added in order: the vector path and the plain
// one add in the same order (and without fused multiply-adds), so both give
// the same bits.
const std::vector<float>& halfTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65536);
    for (uint32_t h = 0; h < 65536; ++h) t[h] = whisperFloat(uint16_t(h));
    return t;
  }();
  return table;
}

float halfDotPlain(const uint16_t* w, const float* x, int k) {
  const std::vector<float>& table = halfTable();
  float a[kLanes] = {}, b[kLanes] = {};
  int j = 0;
  for (; j + 2 * kLanes <= k; j += 2 * kLanes)
    for (int l = 0; l < kLanes; ++l) {
      a[l] += table[w[j + l]] * x[j + l];
      b[l] += table[w[j + kLanes + l]] * x[j + kLanes + l];
    }
  float sum = 0;
  for (int l = 0; l < kLanes; ++l) sum += a[l] + b[l];
  for (; j < k; ++j) sum += table[w[j]] * x[j];
  return sum;
}

// Each output a sum over the rows in order, a product and an add a step:
// the vector path below adds in the same order and gives the same bits.
void halfRowSumPlain(const float* s, const uint16_t* w, float* y, int rows, int k) {
  const std::vector<float>& table = halfTable();
  std::fill(y, y + k, 0.0f);
  for (int r = 0; r < rows; ++r) {
    const uint16_t* row = w + size_t(r) * size_t(k);
    for (int c = 0; c < k; ++c) y[c] += s[r] * table[row[c]];
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2,f16c"))) void halfRowSumVector(const float* s, const uint16_t* w, float* y, int rows,
                                                           int k) {
  // Eight columns of eight a pass, kept in registers over all the rows.
  constexpr int block = 8 * kLanes;
  int c0 = 0;
  for (; c0 + block <= k; c0 += block) {
    __m256 acc[8];
    for (__m256& a : acc) a = _mm256_setzero_ps();
    for (int r = 0; r < rows; ++r) {
      const uint16_t* row = w + size_t(r) * size_t(k) + size_t(c0);
      const __m256 weight = _mm256_set1_ps(s[r]);
      for (int b = 0; b < 8; ++b) {
        const __m256 v = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b * kLanes)));
        acc[b] = _mm256_add_ps(acc[b], _mm256_mul_ps(weight, v));
      }
    }
    for (int b = 0; b < 8; ++b) _mm256_storeu_ps(y + c0 + b * kLanes, acc[b]);
  }
  if (c0 == k) return;
  for (int c = c0; c < k; ++c) y[c] = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = c0; c < k; ++c) y[c] += s[r] * whisperFloat(w[size_t(r) * size_t(k) + size_t(c)]);
}

__attribute__((target("avx2,f16c"))) void halfMatvecVector(const uint16_t* w, const float* x, float* y, int n, int k) {
  for (int r = 0; r < n; ++r) {
    const uint16_t* row = w + size_t(r) * size_t(k);
    __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps();
    int j = 0;
    for (; j + 2 * kLanes <= k; j += 2 * kLanes) {
      const __m256 wa = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)));
      const __m256 wb = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + kLanes)));
      a = _mm256_add_ps(a, _mm256_mul_ps(wa, _mm256_loadu_ps(x + j)));
      b = _mm256_add_ps(b, _mm256_mul_ps(wb, _mm256_loadu_ps(x + j + kLanes)));
    }
    float lanes[kLanes];
    _mm256_storeu_ps(lanes, _mm256_add_ps(a, b));
    float sum = 0;
    for (float v : lanes) sum += v;
    for (; j < k; ++j) sum += whisperFloat(row[j]) * x[j];
    y[r] = sum;
  }
}
#endif

// As halfMatvecVector for each of up to kRowsAtOnce rows of x, each weight
// row read once for all of them: a decoder step of a few tokens is bound by
// reading its weights. Each row's sum is made as halfMatvecVector makes it.
constexpr int kRowsAtOnce = 4;
template <int Rows>
__attribute__((target("avx2,f16c"))) void halfMatvecRowsVector(const uint16_t* w, const float* x, float* y, int n,
                                                              int k) {
  for (int r = 0; r < n; ++r) {
    const uint16_t* row = w + size_t(r) * size_t(k);
    __m256 a[Rows], b[Rows];
    for (int i = 0; i < Rows; ++i) a[i] = b[i] = _mm256_setzero_ps();
    int j = 0;
    for (; j + 2 * kLanes <= k; j += 2 * kLanes) {
      const __m256 wa = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)));
      const __m256 wb = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + kLanes)));
      for (int i = 0; i < Rows; ++i) {
        const float* xi = x + size_t(i) * size_t(k);
        a[i] = _mm256_add_ps(a[i], _mm256_mul_ps(wa, _mm256_loadu_ps(xi + j)));
        b[i] = _mm256_add_ps(b[i], _mm256_mul_ps(wb, _mm256_loadu_ps(xi + j + kLanes)));
      }
    }
    for (int i = 0; i < Rows; ++i) {
      const float* xi = x + size_t(i) * size_t(k);
      float lanes[kLanes];
      _mm256_storeu_ps(lanes, _mm256_add_ps(a[i], b[i]));
      float sum = 0;
      for (float v : lanes) sum += v;
      for (int t = j; t < k; ++t) sum += whisperFloat(row[t]) * xi[t];
      y[size_t(i) * size_t(n) + size_t(r)] = sum;
    }
  }
}

bool halfVectors() {
#if defined(__x86_64__)
  // The compiler's check knows no F16C: its flag is bit 29 of the first leaf's ECX.
  static const bool vector = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __builtin_cpu_supports("avx2") && __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 29));
  }();
  return vector;
#else
  return false;
#endif
}

}  // namespace

void halfMatvec(const uint16_t* w, const float* x, float* y, int n, int k) {
#if defined(__x86_64__)
  if (halfVectors()) {
    halfMatvecVector(w, x, y, n, k);
    return;
  }
#endif
  for (int r = 0; r < n; ++r) y[r] = halfDotPlain(w + size_t(r) * size_t(k), x, k);
}

void halfMatvecRows(const uint16_t* w, const float* x, float* y, int rows, int n, int k) {
#if defined(__x86_64__)
  if (halfVectors()) {
    for (int r = 0; r < rows; r += kRowsAtOnce) {
      const float* xr = x + size_t(r) * size_t(k);
      float* yr = y + size_t(r) * size_t(n);
      switch (std::min(kRowsAtOnce, rows - r)) {
        case 4: halfMatvecRowsVector<4>(w, xr, yr, n, k); break;
        case 3: halfMatvecRowsVector<3>(w, xr, yr, n, k); break;
        case 2: halfMatvecRowsVector<2>(w, xr, yr, n, k); break;
        default: halfMatvecVector(w, xr, yr, n, k); break;
      }
    }
    return;
  }
#endif
  for (int r = 0; r < rows; ++r) halfMatvec(w, x + size_t(r) * size_t(k), y + size_t(r) * size_t(n), n, k);
}

void halfRowSum(const float* s, const uint16_t* w, float* y, int rows, int k) {
#if defined(__x86_64__)
  if (halfVectors()) {
    halfRowSumVector(s, w, y, rows, k);
    return;
  }
#endif
  halfRowSumPlain(s, w, y, rows, k);
}

// Clang clones only a function whose first declaration asks for it: the
// header's names call the file's cloned bodies.
void softmax(float* x, int n) { softmaxCloned(x, n); }
void logSoftmax(const float* in, float* out, int n) { logSoftmaxCloned(in, out, n); }
void gelu(float* x, size_t n) { geluCloned(x, n); }
void layerNorm(const float* x, float* y, const float* w, const float* b, int rows, int n) {
  layerNormCloned(x, y, w, b, rows, n);
}

}  // namespace pellavo::whisper
