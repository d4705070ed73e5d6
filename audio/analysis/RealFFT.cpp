/*
 * Computes a power spectrum: input pairs go into bit-reversed slots, butterflies of doubling
 * length merge them, and a last pass separates the even from the odd samples.
 */
#include "audio/analysis/RealFFT.h"

#include <cmath>
#include <numbers>

namespace pellavo {

RealFFT::RealFFT(int size) : n_(size), reverse_(size / 2), twiddle_(size / 2), work_(size / 2) {
  const int half = n_ / 2;
  int bits = 0;
  while ((1 << bits) < half) ++bits;
  for (int i = 0; i < half; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    // With 8 slots, index 1 (001) maps to 4 (100); this order lets the butterflies work in place.
    reverse_[i] = r;
  }
  for (int k = 0; k < half; ++k) {
    const double a = -2.0 * std::numbers::pi * k / n_;
    twiddle_[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  }
}

void RealFFT::power(const float* in, float* power) {
  const int half = n_ / 2;
  for (int i = 0; i < half; ++i) work_[reverse_[i]] = {in[2 * i], in[2 * i + 1]};
  // Radix-2 over the half-length complex sequence; its twiddles are every
  // second one of the full length.
  for (int len = 2; len <= half; len <<= 1) {
    const int step = n_ / len;
    for (int start = 0; start < half; start += len)
      for (int j = 0; j < len / 2; ++j) {
        // Both values are read before either slot is overwritten.
        const auto t = twiddle_[j * step] * work_[start + j + len / 2];
        const auto u = work_[start + j];
        work_[start + j] = u + t;
        work_[start + j + len / 2] = u - t;
      }
  }
  // Bin 0 is done apart because its mirror, work_[half], lies past the end; real plus imaginary is
  // the sum of all samples.
  power[0] = std::norm(work_[0].real() + work_[0].imag());
  for (int k = 1; k < half; ++k) {
    const auto z = work_[k];
    const auto zc = std::conj(work_[half - k]);
    const auto even = (z + zc) * 0.5f;
    const auto odd = (z - zc) * std::complex<float>(0.0f, -0.5f);
    power[k] = std::norm(even + twiddle_[k] * odd);
  }
}

}  // namespace pellavo
