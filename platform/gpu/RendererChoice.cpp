/*
 * Picks the renderer from a forced text and a probed context: cpu wins outright, while gl still
 * needs a context to have been made.
 */
#include "platform/gpu/RendererChoice.h"

#include "platform/gpu/GlDevice.h"

#include <cstdlib>
#include <string>

namespace pellavo {

RendererKind chooseRenderer(std::optional<std::string_view> forced, const GlInfo* probed) {
  if (forced == "cpu") return RendererKind::cpu;
  if (!probed) return RendererKind::cpu;
  if (forced == "gl") return RendererKind::gl;
  return probed->software() ? RendererKind::cpu : RendererKind::gl;
}

std::optional<std::string_view> forcedRenderer() {
  static const std::optional<std::string> value = []() -> std::optional<std::string> {
    const char* v = std::getenv("PELLAVO_RENDERER");
    if (!v) return std::nullopt;
    return std::string(v);
  }();
  // The view points into the static string, so it stays valid after the return.
  if (!value) return std::nullopt;
  return std::string_view(*value);
}

}  // namespace pellavo
