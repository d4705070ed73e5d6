#include "speech/whisper/WhisperKernels.h"

#include "platform/picture/cpu/Simd.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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

PELLAVO_SIMD_CLONES void softmaxCloned(float* x, int n) {
  float lanes[kLanes];
  std::fill(lanes, lanes + kLanes, x[0]);
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], x[i + k]);
  float peak = *std::max_element(lanes, lanes + kLanes);
  for (; i < n; ++i) peak = std::max(peak, x[i]);
  std::fill(lanes, lanes + kLanes, 0.0f);
  i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int k = 0; k < kLanes; ++k) lanes[k] += x[i + k] = expNegative(x[i + k] - peak);
  float sum = 0;
  for (float v : lanes) sum += v;
  for (; i < n; ++i) sum += x[i] = expNegative(x[i] - peak);
  const float inv = 1.0f / sum;
  for (i = 0; i < n; ++i) x[i] *= inv;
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

}  // namespace

// Clang clones only a function whose first declaration asks for it: the
// header's names call the file's cloned bodies.
void softmax(float* x, int n) { softmaxCloned(x, n); }
void gelu(float* x, size_t n) { geluCloned(x, n); }
void layerNorm(const float* x, float* y, const float* w, const float* b, int rows, int n) {
  layerNormCloned(x, y, w, b, rows, n);
}

}  // namespace pellavo::whisper
