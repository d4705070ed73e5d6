#pragma once
// The Whisper network's element-wise loops, built for the vector widths the
// machine has: exponentials of a softmax, the error-function GELU, layer
// normalisation.

#include <cstddef>
#include <cstdint>

namespace pellavo::whisper {

// x ← softmax(x) over n values.
void softmax(float* x, int n);
// x ← x · Φ(x), Φ through an error function accurate to 2e-7.
void gelu(float* x, size_t n);
// Each of `rows` rows of n: (x − mean) / √(variance + 1e-5) · w + b.
void layerNorm(const float* x, float* y, const float* w, const float* b, int rows, int n);

// out ← log softmax(in) over n values; −∞ stays −∞.
void logSoftmax(const float* in, float* out, int n);

// y (n) = w (n × k, IEEE binary16) · x (k); the same bits on every machine.
void halfMatvec(const uint16_t* w, const float* x, float* y, int n, int k);
// y (rows × n) = x (rows × k) · wᵀ, each row's as halfMatvec gives it, the
// weights read once for a few rows at a time.
void halfMatvecRows(const uint16_t* w, const float* x, float* y, int rows, int n, int k);
// y (k) = Σ over rows r of s[r] · w[r] (w rows × k, IEEE binary16), the
// rows in order; the same bits on every machine.
void halfRowSum(const float* s, const uint16_t* w, float* y, int rows, int k);

}  // namespace pellavo::whisper
