#pragma once
// The area filter's inner loops, private to PictureScaler; built at -O3 so
// they vectorise.

#include <cstdint>
#include <vector>

namespace pellavo::area {

inline constexpr int kWeightBits = 14;

// For each output sample: the first source sample it covers and `taps`
// weights (summing to 1 << kWeightBits) of the samples from there on; outputs
// that cover fewer samples have zero weights at the end.
struct Taps {
  int taps = 0;
  std::vector<int> first;
  std::vector<int32_t> weights;  // taps per output
};
Taps makeTaps(int source, int destination);

struct Plane {
  const uint8_t* data;
  int64_t stride;
  int width;  // samples of `channels` bytes
  int height;
};
struct PlaneOut {
  uint8_t* data;
  int64_t stride;
  int width;
  int height;
};

// Output rows [begin, end). `mid` holds (in.width + h.taps) * channels samples.
void scaleRows(const Plane& in, const PlaneOut& out, int channels, const Taps& h, const Taps& v, int begin, int end,
               uint16_t* mid);

}  // namespace pellavo::area
