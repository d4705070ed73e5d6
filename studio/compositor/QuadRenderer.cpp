/*
 * Decides whether quads are used at all and which buffers they may sample. canDraw looks at pixel
 * format and colour tags alone, while enabled passes the environment variable through enabledFor
 * and keeps the first answer.
 */
#include "studio/compositor/QuadRenderer.h"

#include <cstdlib>

namespace pellavo {

bool QuadRenderer::canDraw(const PixelBuffer& buffer) {
  const ColorTags& tags = buffer.tags();
  switch (buffer.format()) {
    case PixelFormat::bgra:
      // An untagged BGRA picture counts as sRGB, like one tagged so.
      if (tags == ColorTags{}) return true;
      return (tags.transfer == ColorTransfer::srgb || tags.transfer == ColorTransfer::unspecified) &&
             (tags.primaries == ColorPrimaries::bt709 || tags.primaries == ColorPrimaries::unspecified) &&
             tags.matrix == ColorMatrix::unspecified;
    case PixelFormat::nv12Video:
    case PixelFormat::nv12Full:
      // The matrix tag plays no part for 4:2:0, whereas tagged BGRA must leave it unspecified.
      return (tags.transfer == ColorTransfer::unspecified || tags.transfer == ColorTransfer::bt709) &&
             (tags.primaries == ColorPrimaries::unspecified || tags.primaries == ColorPrimaries::bt709);
  }
  return false;
}

// Just the exact text "off" disables; an empty value or "OFF" does not.
bool QuadRenderer::enabledFor(std::optional<std::string_view> value) { return !(value && *value == "off"); }

bool QuadRenderer::enabled() {
  static const bool on = [] {
    const char* v = std::getenv("PELLAVO_QUADS");
    return enabledFor(v ? std::optional<std::string_view>(v) : std::nullopt);
  }();
  return on;
}

}  // namespace pellavo
