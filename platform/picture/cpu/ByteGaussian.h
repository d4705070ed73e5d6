#pragma once
// The small Gaussian blur of 8-bit pictures, as OpenCV's cv::GaussianBlur
// makes it on machines with AVX2, to the byte. OpenCV blurs each row across
// in floats, tap after tap from the left with fused multiply-adds, then down
// from the middle row out, each pair of rows added first, and rounds to the
// nearest even. Our passes make the same sums at a fraction of the cost: each
// byte is converted once rather than once per tap, and the picture is blurred
// in tiles whose rows across stay in the core's cache.
//
// This header stays free of inline code: it is also compiled into the AVX2
// object (see Nv12Rows.h).

#include <cstddef>
#include <cstdint>

namespace pellavo::cpu {

// Gaussians of sigma under 8 (the larger ones are blurred small) reach 24 pixels at most.
constexpr int kMaxByteGaussianReach = 24;

// OpenCV's weights of the Gaussian, taps −reach … reach.
struct ByteGaussianKernel {
  int reach = 0;
  float taps[2 * kMaxByteGaussianReach + 1] = {};
};

// Rows [begin, end) of the padded picture (each `width` + 2 × reach pixels of
// BGRA) blurred across into `width` × 4 floats per row. `line` holds
// (`width` + 2 × reach) × 4 floats.
void byteGaussianAcrossAvx2(const uint8_t* src, size_t srcStride, int width, const ByteGaussianKernel& k, int begin,
                            int end, float* line, float* dst, size_t dstStride);
// Output rows [begin, end) from the rows across, whose row r + reach lies
// beside output row r.
void byteGaussianDownAvx2(const float* across, size_t acrossStride, int width, const ByteGaussianKernel& k, int begin,
                          int end, uint8_t* dst, size_t dstStride);

}  // namespace pellavo::cpu
