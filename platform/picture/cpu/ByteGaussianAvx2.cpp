// The AVX2 passes of the 8-bit Gaussian (ByteGaussian.h), built with -mavx2
// and -mfma as part of the AVX2 object: only intrinsics and plain loops here.

#include "platform/picture/cpu/ByteGaussian.h"

#include <immintrin.h>

namespace pellavo::cpu {

void byteGaussianAcrossAvx2(const uint8_t* src, size_t srcStride, int width, const ByteGaussianKernel& k, int begin,
                            int end, float* line, float* dst, size_t dstStride) {
  const int taps = 2 * k.reach + 1;
  const int inFloats = (width + 2 * k.reach) * 4;
  const int outFloats = width * 4;
  for (int row = begin; row < end; ++row) {
    const uint8_t* s = src + static_cast<size_t>(row) * srcStride;
    int i = 0;
    for (; i + 8 <= inFloats; i += 8) {
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
      _mm256_storeu_ps(line + i, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
    }
    for (; i < inFloats; ++i) line[i] = s[i];
    float* out = dst + static_cast<size_t>(row) * dstStride;
    int x = 0;
    // Eight sums side by side, so that each multiply-add need not wait for the one before.
    for (; x + 64 <= outFloats; x += 64) {
      __m256 a[8];
      const __m256 w0 = _mm256_set1_ps(k.taps[0]);
      for (int j = 0; j < 8; ++j) a[j] = _mm256_mul_ps(_mm256_loadu_ps(line + x + 8 * j), w0);
      for (int t = 1; t < taps; ++t) {
        const __m256 w = _mm256_set1_ps(k.taps[t]);
        const float* in = line + x + 4 * t;
        for (int j = 0; j < 8; ++j) a[j] = _mm256_fmadd_ps(_mm256_loadu_ps(in + 8 * j), w, a[j]);
      }
      for (int j = 0; j < 8; ++j) _mm256_storeu_ps(out + x + 8 * j, a[j]);
    }
    for (; x + 8 <= outFloats; x += 8) {
      __m256 a = _mm256_mul_ps(_mm256_loadu_ps(line + x), _mm256_set1_ps(k.taps[0]));
      for (int t = 1; t < taps; ++t) a = _mm256_fmadd_ps(_mm256_loadu_ps(line + x + 4 * t), _mm256_set1_ps(k.taps[t]), a);
      _mm256_storeu_ps(out + x, a);
    }
    for (; x < outFloats; ++x) {
      float a = line[x] * k.taps[0];
      for (int t = 1; t < taps; ++t) a = __builtin_fmaf(line[x + 4 * t], k.taps[t], a);
      out[x] = a;
    }
  }
}

namespace {

// Eight values of the pass down, in OpenCV's order: the middle row's product,
// then one fused multiply-add per pair of rows from the middle out.
inline __m256 downSum(const float* middle, size_t stride, const ByteGaussianKernel& k) {
  const float* w = k.taps + k.reach;
  __m256 s = _mm256_mul_ps(_mm256_loadu_ps(middle), _mm256_set1_ps(w[0]));
  for (int t = 1; t <= k.reach; ++t) {
    const size_t off = static_cast<size_t>(t) * stride;
    const __m256 pair = _mm256_add_ps(_mm256_loadu_ps(middle - off), _mm256_loadu_ps(middle + off));
    s = _mm256_fmadd_ps(pair, _mm256_set1_ps(w[t]), s);
  }
  return s;
}

}  // namespace

void byteGaussianDownAvx2(const float* across, size_t acrossStride, int width, const ByteGaussianKernel& k, int begin,
                          int end, uint8_t* dst, size_t dstStride) {
  const int floats = width * 4;
  const float* w = k.taps + k.reach;
  // Packing works within 128-bit halves; this puts the dwords back in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  // The rows of a band are made a column strip at a time, so that the rows
  // the strip reads stay in the first-level cache from one row to the next.
  constexpr int kStrip = 128;
  for (int x0 = 0; x0 < floats; x0 += kStrip) {
    const int x1 = x0 + kStrip < floats ? x0 + kStrip : floats;
    for (int y = begin; y < end; ++y) {
      const float* middle = across + static_cast<size_t>(y + k.reach) * acrossStride;
      uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
      int x = x0;
      for (; x + 64 <= x1; x += 64) {
        const float* m = middle + x;
        const __m256 w0 = _mm256_set1_ps(w[0]);
        __m256 sum[8];
        for (int j = 0; j < 8; ++j) sum[j] = _mm256_mul_ps(_mm256_loadu_ps(m + 8 * j), w0);
        for (int t = 1; t <= k.reach; ++t) {
          const size_t off = static_cast<size_t>(t) * acrossStride;
          const float* up = m - off;
          const float* dn = m + off;
          const __m256 wt = _mm256_set1_ps(w[t]);
          for (int j = 0; j < 8; ++j)
            sum[j] = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(up + 8 * j), _mm256_loadu_ps(dn + 8 * j)), wt, sum[j]);
        }
        for (int h = 0; h < 2; ++h) {
          const __m256i v0 = _mm256_cvtps_epi32(sum[4 * h]);
          const __m256i v1 = _mm256_cvtps_epi32(sum[4 * h + 1]);
          const __m256i v2 = _mm256_cvtps_epi32(sum[4 * h + 2]);
          const __m256i v3 = _mm256_cvtps_epi32(sum[4 * h + 3]);
          const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(v0, v1), _mm256_packs_epi32(v2, v3));
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 32 * h), _mm256_permutevar8x32_epi32(bytes, order));
        }
      }
      for (; x + 8 <= x1; x += 8) {
        __m256i v = _mm256_cvtps_epi32(downSum(middle + x, acrossStride, k));
        v = _mm256_min_epi32(_mm256_max_epi32(v, zero), top);
        const __m256i words = _mm256_packus_epi32(v, v);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const int low = _mm_cvtsi128_si32(_mm256_castsi256_si128(bytes));
        const int high = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
        __builtin_memcpy(out + x, &low, 4);
        __builtin_memcpy(out + x + 4, &high, 4);
      }
      for (; x < x1; ++x) {
        float s = middle[x] * w[0];
        for (int t = 1; t <= k.reach; ++t) {
          const size_t off = static_cast<size_t>(t) * acrossStride;
          s = __builtin_fmaf(middle[x - off] + middle[x + off], w[t], s);
        }
        const int v = static_cast<int>(__builtin_nearbyintf(s));
        out[x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}

}  // namespace pellavo::cpu
