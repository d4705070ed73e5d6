#pragma once
// Which evaluator draws pictures and quad plans: the GL path where the
// renderer is a real GPU, the CPU path where it is a software rasteriser or
// EGL is missing. PELLAVO_RENDERER=cpu|gl forces one.

#include <optional>
#include <string_view>

namespace pellavo {

struct GlInfo;

enum class RendererKind { cpu, gl };

// Pure: `forced` is the variable's value (none when absent; other texts are
// ignored); `probed` what a GL context reported, none when none could be made.
RendererKind chooseRenderer(std::optional<std::string_view> forced, const GlInfo* probed);

// PELLAVO_RENDERER, read once.
std::optional<std::string_view> forcedRenderer();

}  // namespace pellavo
