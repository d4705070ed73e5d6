/*
 * Walks the layers in scene order and skips hidden, fully transparent, non-text and blank ones.
 * Nothing is laid out here, so each frame is the layer's box, not the extent of its letters.
 */
#include "engine/text/SceneTexts.h"

#include "engine/model/StudioScene.h"
#include "engine/text/TextImages.h"

namespace pellavo {

std::vector<SceneText> sceneTexts(const StudioScene& scene) {
  std::vector<SceneText> out;
  for (const Layer& layer : scene.layers) {
    if (!layer.visible || layer.opacity <= 0) continue;
    const auto* text = layer.kind.as<LayerKind::Text>();
    if (!text || text->text.trimmed().isEmpty()) continue;
    const TextStyle& style = text->style;
    SceneText t;
    t.text = style.uppercase ? upperCasedForApp(text->text) : text->text;
    t.frame = layer.frame;
    t.color = QColor::fromRgbF(float(style.color.r), float(style.color.g), float(style.color.b),
                               float(style.color.a * layer.opacity));
    // A style size of 54 gives 0.05, whatever height the picture is shown at.
    t.size = style.size / 1080.0;  // the style's size is in pixels of the 1080-line design canvas
    t.bold = style.weight >= TextStyle::Weight::bold;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace pellavo
