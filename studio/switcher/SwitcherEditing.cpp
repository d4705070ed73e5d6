// The editing commands of the scene editor: thin steps over the scene model's
// edits that read the edited scene and the selection and store one update.

#include "studio/switcher/Switcher.h"

#include <cmath>

namespace pellavo {

std::optional<int> Switcher::editingSceneIndex() const {
  if (!editingSceneID_) return std::nullopt;
  const int index = listedIndex(*editingSceneID_);
  return index < 0 ? std::nullopt : std::optional<int>(index);
}

// Returns a copy: edits on it take effect only once updateScene stores them.
std::optional<StudioScene> Switcher::editingScene() const {
  const std::optional<int> index = editingSceneIndex();
  return index ? std::optional<StudioScene>(scenes_[size_t(*index)]) : std::nullopt;
}

bool Switcher::removeSelectedLayers(bool includeLocked) {
  std::optional<StudioScene> scene = editingScene();
  if (!scene || scene->selectedLayerIDs(selection_).empty()) return false;
  const bool removed = scene->removeLayers(selection_, includeLocked);
  updateScene(*scene);
  // When nothing could be removed, the selection stays as it was.
  if (removed) setSelection({});
  return removed;
}

bool Switcher::groupSelectedLayers() {
  std::optional<StudioScene> scene = editingScene();
  if (!scene) return false;
  // Drops selected ids the edited scene does not contain. A single group on its own is refused, as
  // it would only be wrapped in another.
  Selection chosen;
  for (const QUuid& id : selection_)
    if (scene->layerWithID(id) || scene->groupWithID(id)) chosen.insert(id);
  if (chosen.isEmpty() || (chosen.size() == 1 && scene->groupWithID(*chosen.begin()))) return false;
  const std::optional<QUuid> group = scene->groupLayers(chosen);
  if (!group) return false;
  // The scene is stored first, so the group already exists when the selection names it.
  updateScene(*scene);
  setSelection({*group});
  return true;
}

// Selected groups are dissolved and replaced in the selection by what they held; selected layers
// inside a group merely leave it. With group G holding A and B, and layer C of group H selected,
// the new selection is A, B and C, and H is not dissolved.
bool Switcher::ungroupSelection() {
  std::optional<StudioScene> scene = editingScene();
  if (!scene) return false;
  QSet<QUuid> groups;
  QSet<QUuid> groupedLayers;
  for (const QUuid& id : selection_) {
    if (scene->groupWithID(id)) groups.insert(id);
    else if (const Layer* layer = scene->layerWithID(id); layer && scene->groupWithID(layer->group))
      groupedLayers.insert(id);
  }
  if (groups.isEmpty() && groupedLayers.isEmpty()) return false;
  Selection next = selection_;
  for (const QUuid& group : groups) {
    next.remove(group);
    for (const QUuid& freed : scene->ungroup(group)) next.insert(freed);
  }
  scene->removeFromGroups(groupedLayers);
  updateScene(*scene);
  setSelection(next);
  return true;
}

bool Switcher::duplicateSelectedLayers() {
  if (selection_.isEmpty()) return false;
  std::optional<StudioScene> scene = editingScene();
  if (!scene) {
    setSelection({});
    return false;
  }
  // The copies become the selection, so the next command acts on them and not on the originals.
  const QSet<QUuid> copies = scene->duplicateLayers(selection_);
  if (copies.isEmpty()) return false;
  updateScene(*scene);
  setSelection(copies);
  return true;
}

// Adds `degrees` to each layer's own angle, so differently turned layers keep their difference.
// Locked layers are passed over.
bool Switcher::rotateSelectedLayers(bool adjust, double degrees) {
  std::optional<StudioScene> scene = editingScene();
  if (!scene) return false;
  const std::vector<QUuid> ids = scene->selectedLayerIDs(selection_);
  for (const QUuid& id : ids) {
    Layer* layer = scene->layerWithID(id);
    if (!layer || scene->isLayerLocked(*layer)) continue;
    // To a tenth of a degree, then into (-180, 180]; rounding last could give -180.
    double turned = std::fmod(std::round((layer->rotation.value_or(0) + degrees) * 10) / 10, 360.0);
    // fmod leaves a value between -360 and 360, so one correction is enough: 170 + 30 = 200
    // becomes -160, and -180 becomes 180.
    if (turned <= -180) turned += 360;
    if (turned > 180) turned -= 360;
    // Angles are in tenths here, so anything this small is zero; an upright layer carries no
    // rotation value at all.
    if (std::abs(turned) < 0.05) {
      layer->rotation.reset();
      continue;
    }
    layer->rotation = turned;
    if (adjust) layer->frame = fitRotatedFrame(layer->frame, turned, 1920, 1080);
  }
  updateScene(*scene);
  return true;
}

}  // namespace pellavo
