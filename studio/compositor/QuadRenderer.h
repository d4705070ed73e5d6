#pragma once
// What the frame engine's quad renderer can draw. The renderer itself comes
// with the frame engine; its capability rules live here so that the scene
// renderer, which builds the plans, follows the same limits.

#include "platform/picture/PixelBuffer.h"

#include <optional>
#include <string_view>

namespace pellavo {

class QuadRenderer {
 public:
  // Whether the buffer can be sampled directly: BGRA without colour tags or
  // with sRGB ones; 4:2:0 (either range) unless its transfer or primaries are
  // tagged as something other than BT.709. Pure.
  static bool canDraw(const PixelBuffer& buffer);

  // False when PELLAVO_QUADS is "off"; read once per process.
  static bool enabled();
  // The rule behind enabled() for one value of the variable (none = absent).
  static bool enabledFor(std::optional<std::string_view> value);
};

}  // namespace pellavo
