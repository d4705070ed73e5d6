/*
 * Binds the caption editor panel to one layer of the scene being edited. Each read and write looks
 * the layer up again by its id, so no layer pointer is kept between calls, and scene list changes
 * make the panel refresh.
 */
#include "app/StudioCaptions.h"

#include "speech/captions/CaptionDemo.h"
#include "speech/captions/Captions.h"
#include "speech/captions/views/CaptionLayerEditor.h"
#include "studio/sceneeditor/shell/InspectorColumn.h"
#include "engine/switcher/Switcher.h"

#include <QPointer>

namespace pellavo {

namespace {

// The layer pointer points into the local scene copy, so the box is returned by value. A missing
// scene, a missing layer and another layer kind all give nullopt.
std::optional<CaptionBox> captionBoxOf(const Switcher& sw, const QUuid& layerID) {
  const std::optional<StudioScene> scene = sw.editingScene();
  const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  const auto* caption = layer ? layer->kind.as<LayerKind::Caption>() : nullptr;
  if (!caption) return std::nullopt;
  return caption->box;
}

}  // namespace

QWidget* makeCaptionLayerPanel(Switcher& sw, const QUuid& layerID, Captions& captions, CaptionDemo& demo,
                                QWidget* parent) {
  if (!captionBoxOf(sw, layerID)) return nullptr;
  QPointer<Switcher> owner(&sw);
  CaptionLayerEditor::Binding binding;
  binding.get = [owner, layerID] { return owner ? captionBoxOf(*owner, layerID).value_or(CaptionBox{}) : CaptionBox{}; };
  binding.set = [owner, layerID](const CaptionBox& box) {
    if (!owner) return;
    std::optional<StudioScene> scene = owner->editingScene();
    Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    auto* caption = layer ? layer->kind.as<LayerKind::Caption>() : nullptr;
    // An equal box stops here and causes no scene update.
    if (!caption || caption->box == box) return;
    caption->box = box;
    // The edit so far touched only the local copy; this call hands it to the scene list.
    owner->sceneList().updateScene(*scene);
  };
  auto* panel = new CaptionLayerEditor(std::move(binding), captions, demo, &sw, parent);
  QObject::connect(&sw.sceneList(), &SceneList::scenesChanged, panel, [panel] { panel->refresh(); });
  return panel;
}

}  // namespace pellavo
