#pragma once
// What the kit tools keep across calls of one tool server: the look strength
// to preview, and how an effect shader's test frame is drawn and timed (the
// preview renderer unless a test puts in a fixed cost).

#include "kits/previews/KitPreview.h"

#include <array>
#include <functional>

namespace pellavo {

class KitShader;

struct ToolState {
  using EffectPreview = std::function<KitShaderPreview(const KitShader&, const std::array<float, 4>& p, double time)>;

  double lookAmount = 1;
  EffectPreview effectPreview = [](const KitShader& shader, const std::array<float, 4>& p, double time) {
    return KitPreview::renderScene(shader, p, time);
  };

  // The next preview shows the item's own settings and no stand-in hands.
  static void clearPreviewOverrides() {
    std::lock_guard guard(previewLock());
    KitPreview::previewSettings() = QJsonObject();
    KitPreview::previewHands().clear();
  }
};

}  // namespace pellavo
