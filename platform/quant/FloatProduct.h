#pragma once
// Float matrix products with AVX-512 tiles of our own: y = alpha · x · B.
// The OpenBLAS our platform ships picks its kernels from the processor it
// finds, or from OPENBLAS_CORETYPE, which some machines set to an AVX2 core
// because older builds went wrong on newer processors; its AVX2 kernels run
// at about 0.6 of these tiles on an AVX-512 processor. A sum is taken in the
// same order whatever rows it is asked with, so a row's result never depends
// on how a caller splits the rows among its threads.

#include <cstddef>

namespace pellavo::quant {

// Whether this processor runs the AVX-512 tiles (otherwise floatProduct runs
// plain loops, correct but slow: callers then keep their BLAS).
bool floatProductRuns();

// y (m × n, row stride ldy) = alpha · x (m × k, row stride ldx) · B, where
// B (k × n) is wᵀ when `transposed` (w is n × k, as the checkpoints store a
// linear layer) and w itself otherwise, w's rows ldw apart. Runs on the
// calling thread.
void floatProduct(const float* x, int ldx, const float* w, int ldw, bool transposed, float* y, int ldy, int m, int n,
                  int k, float alpha = 1.0f);

}  // namespace pellavo::quant
