/*
 * Reduces pictures to 64-bit signatures and decides from them whether the start of a stream stands
 * still. The caller feeds pictures with their times until one answer comes; the first difference
 * settles it early as false, and true can only come with a picture later than three seconds.
 */
#include "sources/cameras/StillFrameProbe.h"

#include <cstring>

namespace pellavo {

std::optional<uint64_t> frameSignature(const PixelBuffer& picture) {
  if (picture.format() != PixelFormat::bgra || picture.width() < 17 || picture.height() < 17) return std::nullopt;
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int i = 0; i < 16; ++i) {
    const uint8_t* row = picture.row((2 * i + 1) * picture.height() / 32);
    for (int j = 0; j < 16; ++j) {
      uint32_t pixel;
      // Samples sit in the middle of 16 equal columns: at width 1920 they are x = 60, 180 and so
      // on up to 1860.
      std::memcpy(&pixel, row + static_cast<ptrdiff_t>((2 * j + 1) * picture.width() / 32) * 4, 4);
      hash ^= pixel;
      hash *= 0x100000001b3ull;
    }
  }
  return hash;
}

std::optional<bool> StillFrameProbe::feed(const PixelBuffer& picture, double now) {
  if (done) return std::nullopt;
  if (start == 0) start = now;
  // The first half second is skipped, so pictures from the stream settling down neither count nor
  // become the reference.
  if (now - start < 0.5) return std::nullopt;
  if (now - start > 3.0) {
    done = true;
    // At 5 pictures a second only about 12 fall into the window, too few for a verdict of frozen.
    return count > 14 && same;
  }
  const auto signature = frameSignature(picture);
  if (!signature) {
    done = true;
    return false;
  }
  ++count;
  if (!first) {
    first = signature;
    return std::nullopt;
  }
  if (*first == *signature) return std::nullopt;
  same = false;
  done = true;
  return false;
}

}  // namespace pellavo
