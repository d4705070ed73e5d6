// GIF files from scenes and kits: walk their blocks and check that what comes
// back could have come from bytes of this length.

#include "engine/animated/GifBlocks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto blocks = pellavo::readGifBlocks(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!blocks) return 0;
  // Every picture takes at least its ten descriptor bytes.
  if (blocks->delays.size() * 10 > size) std::abort();
  if (blocks->width < 0 || blocks->width > 65535 || blocks->height < 0 || blocks->height > 65535) std::abort();
  for (const auto& delay : blocks->delays)
    if (delay && (!std::isfinite(*delay) || *delay < 0 || *delay > 655.35)) std::abort();
  return 0;
}
