#include "platform/quant/FloatProduct.h"

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pellavo::quant {

namespace {

#if defined(__x86_64__)
constexpr int kRows = 12;    // rows of y a step: 24 accumulators and the two of the panel
constexpr int kCols = 32;    // columns of a panel: two AVX-512 registers
constexpr int kDepth = 256;  // a panel's depth: 32 KB, in the first-level cache while every row reads it
#define PELLAVO_AVX512 __attribute__((target("avx512f")))

// y[rows × cols] (+)= alpha · x[rows × depth] · panel, the panel depth × 32
// with row stride ldp. The first depth block stores, later ones add; the
// last one scales by alpha, so every sum is taken in the same order whatever
// the caller's split.
template <int R>
PELLAVO_AVX512 void tile(const float* x, int ldx, const float* panel, int ldp, int depth, float* y, int ldy, int cols,
                         bool first, bool last, float alpha) {
  __m512 lo[R], hi[R];
  for (int r = 0; r < R; ++r) lo[r] = hi[r] = _mm512_setzero_ps();
  for (int p = 0; p < depth; ++p) {
    const __m512 b0 = _mm512_loadu_ps(panel + size_t(p) * size_t(ldp));
    const __m512 b1 = _mm512_loadu_ps(panel + size_t(p) * size_t(ldp) + 16);
    for (int r = 0; r < R; ++r) {
      const __m512 a = _mm512_set1_ps(x[size_t(r) * size_t(ldx) + size_t(p)]);
      lo[r] = _mm512_fmadd_ps(a, b0, lo[r]);
      hi[r] = _mm512_fmadd_ps(a, b1, hi[r]);
    }
  }
  const __mmask16 m0 = cols >= 16 ? __mmask16(0xffff) : __mmask16((1u << cols) - 1);
  const __mmask16 m1 = cols >= 32 ? __mmask16(0xffff) : cols <= 16 ? __mmask16(0) : __mmask16((1u << (cols - 16)) - 1);
  const __m512 scale = _mm512_set1_ps(alpha);
  for (int r = 0; r < R; ++r) {
    float* out = y + size_t(r) * size_t(ldy);
    __m512 s0 = lo[r], s1 = hi[r];
    if (!first) {
      s0 = _mm512_add_ps(s0, _mm512_maskz_loadu_ps(m0, out));
      s1 = _mm512_add_ps(s1, _mm512_maskz_loadu_ps(m1, out + 16));
    }
    if (last) {
      s0 = _mm512_mul_ps(s0, scale);
      s1 = _mm512_mul_ps(s1, scale);
    }
    _mm512_mask_storeu_ps(out, m0, s0);
    _mm512_mask_storeu_ps(out + 16, m1, s1);
  }
}

// The tile of `rows` (1 to R) rows.
template <int R>
PELLAVO_AVX512 void rowsTile(const float* x, int ldx, const float* panel, int ldp, int depth, float* y, int ldy,
                             int rows, int cols, bool first, bool last, float alpha) {
  if constexpr (R > 1)
    if (rows < R) return rowsTile<R - 1>(x, ldx, panel, ldp, depth, y, ldy, rows, cols, first, last, alpha);
  tile<R>(x, ldx, panel, ldp, depth, y, ldy, cols, first, last, alpha);
}

PELLAVO_AVX512 void productVector(const float* x, int ldx, const float* w, int ldw, bool transposed, float* y, int ldy,
                                  int m, int n, int k, float alpha) {
  alignas(64) float packed[kDepth * kCols];
  for (int j0 = 0; j0 < n; j0 += kCols) {
    const int cols = std::min(kCols, n - j0);
    for (int p0 = 0; p0 < k; p0 += kDepth) {
      const int depth = std::min(kDepth, k - p0);
      const bool first = p0 == 0, last = p0 + depth >= k;
      const float* panel = nullptr;
      int ldp = kCols;
      if (!transposed && cols == kCols) {
        // The columns already lie side by side in w's rows.
        panel = w + size_t(p0) * size_t(ldw) + size_t(j0);
        ldp = ldw;
      } else {
        float* to = packed;
        if (transposed) {
          // w's rows are the panel's columns: read each along its length.
          for (int j = 0; j < kCols; ++j) {
            const float* from = w + size_t(j0 + j) * size_t(ldw) + size_t(p0);
            if (j >= cols)
              for (int p = 0; p < depth; ++p) to[size_t(p) * kCols + size_t(j)] = 0.0f;
            else
              for (int p = 0; p < depth; ++p) to[size_t(p) * kCols + size_t(j)] = from[p];
          }
        } else {
          for (int p = 0; p < depth; ++p)
            for (int j = 0; j < kCols; ++j)
              to[size_t(p) * kCols + size_t(j)] = j < cols ? w[size_t(p0 + p) * size_t(ldw) + size_t(j0 + j)] : 0.0f;
        }
        panel = to;
      }
      for (int i0 = 0; i0 < m; i0 += kRows) {
        const int rows = std::min(kRows, m - i0);
        rowsTile<kRows>(x + size_t(i0) * size_t(ldx) + size_t(p0), ldx, panel, ldp, depth,
                        y + size_t(i0) * size_t(ldy) + size_t(j0), ldy, rows, cols, first, last, alpha);
      }
    }
  }
}
#endif

}  // namespace

bool floatProductRuns() {
#if defined(__x86_64__)
  static const bool runs = __builtin_cpu_supports("avx512f");
  return runs;
#else
  return false;
#endif
}

void floatProduct(const float* x, int ldx, const float* w, int ldw, bool transposed, float* y, int ldy, int m, int n,
                  int k, float alpha) {
  if (m <= 0 || n <= 0) return;
  if (k <= 0) {
    for (int i = 0; i < m; ++i) std::fill_n(y + size_t(i) * size_t(ldy), n, 0.0f);
    return;
  }
#if defined(__x86_64__)
  if (floatProductRuns()) {
    productVector(x, ldx, w, ldw, transposed, y, ldy, m, n, k, alpha);
    return;
  }
#endif
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      float sum = 0.0f;
      for (int p = 0; p < k; ++p)
        sum += x[size_t(i) * size_t(ldx) + size_t(p)] *
               (transposed ? w[size_t(j) * size_t(ldw) + size_t(p)] : w[size_t(p) * size_t(ldw) + size_t(j)]);
      y[size_t(i) * size_t(ldy) + size_t(j)] = alpha * sum;
    }
}

}  // namespace pellavo::quant
