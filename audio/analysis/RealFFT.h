#pragma once
// Squared magnitudes of a real signal's spectrum: the signal is packed as
// complex values (even samples real, odd imaginary), transformed at half
// length and unpacked. Everything is prepared at construction; a transform
// allocates nothing.

#include <complex>
#include <vector>

namespace pellavo {

class RealFFT {
 public:
  // `size` a power of two, at least 4.
  explicit RealFFT(int size);
  int size() const { return n_; }
  // power[k] = |X[k]|² for k = 0 … size/2 − 1 (power[0] holds DC only).
  void power(const float* in, float* power);

 private:
  int n_;
  std::vector<int> reverse_;
  std::vector<std::complex<float>> twiddle_;  // e^(−2πik/n), k < n/2
  std::vector<std::complex<float>> work_;
};

}  // namespace pellavo
