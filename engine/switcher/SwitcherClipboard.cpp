// Cut, copy and paste of the edited scene's layers through the system clipboard.

#include "engine/switcher/Switcher.h"

#include "engine/sceneedits/LayerClipboard.h"

namespace pellavo {

bool Switcher::copySelection() {
  const std::optional<StudioScene> scene = editingScene();
  if (!scene) return false;
  return LayerClipboard::copy(validSelection(), *scene);
}

bool Switcher::cutSelection() {
  if (!copySelection()) return false;
  // A cut takes what it copied, locked layers too.
  return removeSelectedLayers(true);
}

bool Switcher::pasteLayers() {
  const LayerClipboard::Payload payload = LayerClipboard::read();
  if (payload.layers.empty()) return false;
  std::optional<StudioScene> scene = editingScene();
  if (!scene) return false;
  const QSet<QUuid> pasted = scene->pasteLayers(payload.layers, payload.groups, false);
  sceneList_->updateScene(*scene);
  setSelection(pasted);
  return true;
}

}  // namespace pellavo
