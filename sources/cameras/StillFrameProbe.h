#pragma once
// Tells a capture card's frozen "format not supported" picture from live
// video: watches the first seconds of an open and answers true when more than
// 14 pictures were all the same.

#include "platform/picture/PixelBuffer.h"

#include <cstdint>
#include <optional>

namespace pellavo {

// A 64-bit FNV-1a-style signature over 16×16 sample pixels of a BGRA picture
// of at least 17×17; none for other pictures.
std::optional<uint64_t> frameSignature(const PixelBuffer& picture);

struct StillFrameProbe {
  double start = 0;
  std::optional<uint64_t> first;
  bool same = true;
  int count = 0;
  bool done = false;

  // None while undecided; once decided, none for ever after.
  std::optional<bool> feed(const PixelBuffer& picture, double now);
};

}  // namespace pellavo
