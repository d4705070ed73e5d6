#pragma once
// What the kit tools keep across calls of one tool server: how an effect
// shader's test frame is drawn and timed (the preview renderer unless a test
// puts in a fixed cost).

#include "kits/previews/KitPreview.h"

#include <array>
#include <functional>

namespace pellavo {

class KitShader;

struct ToolState {
  using EffectPreview = std::function<KitShaderPreview(const KitShader&, const std::array<float, 4>& p, double time)>;

  EffectPreview effectPreview = [](const KitShader& shader, const std::array<float, 4>& p, double time) {
    return KitPreview::renderScene(shader, p, time);
  };
};

}  // namespace pellavo
