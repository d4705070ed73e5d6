// The editing commands of the scene editor: thin steps over the scene model's
// edits that read the edited scene and the selection and store one update.

#include "engine/switcher/Switcher.h"

#include "engine/sceneedits/EditorServices.h"
#include "engine/vertical/VerticalPlacement.h"

#include <cmath>

namespace pellavo {

namespace {

// The angle a turn stores: to a tenth of a degree, in (−180, 180], none for no turn.
std::optional<double> turnedBy(std::optional<double> rotation, double degrees) {
  // Rounding before the wrap: rounding last could store −180 (−179.96 → −180.0).
  double r = std::fmod(std::round((rotation.value_or(0) + degrees) * 10) / 10, 360.0);
  // One step is enough, since fmod leaves a value strictly between −360 and 360. 170 turned by 20
  // gives 190, stored as −170; −170 turned by −20 gives −190, stored as 170; −180 becomes 180.
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  // The value is already in tenths, so this catches only zero and what floating point leaves
  // around it: 90 turned by 270 wraps to 0 and stores no rotation.
  if (std::abs(r) < 0.05) return std::nullopt;
  return r;
}

// Gives the tall layout as a scene of its own, so that commands can edit its frames and then carry
// the result back to the wide scene.
StudioScene tallCopy(const StudioScene& wide, VerticalLayout::Style style) {
  return VerticalLayout::derive(wide, style, VerticalLayout::wholePicture, 0);
}

}  // namespace

// Empty both when no scene is edited and when the edited id is not in the list, so the commands
// below do nothing in either case.
std::optional<int> Switcher::editingSceneIndex() const {
  if (!editingSceneID_) return std::nullopt;
  const int index = sceneList_->listedIndex(*editingSceneID_);
  return index < 0 ? std::nullopt : std::optional<int>(index);
}

std::optional<StudioScene> Switcher::editingScene() const {
  const std::optional<int> index = editingSceneIndex();
  return index ? std::optional<StudioScene>(sceneList_->scenes()[size_t(*index)]) : std::nullopt;
}

// Filters out ids the edited scene no longer holds. A non-empty result also proves that a listed
// scene is being edited, which is why commands that check it first dereference editingScene()
// without another test.
Selection Switcher::validSelection() const {
  const std::optional<int> index = editingSceneIndex();
  if (!index) return {};
  const StudioScene& scene = sceneList_->scenes()[size_t(*index)];
  Selection valid;
  for (const QUuid& id : selection_)
    if (scene.layerWithID(id) || scene.groupWithID(id)) valid.insert(id);
  return valid;
}

// Locked layers are dropped one by one, so a mixed selection still moves or turns its unlocked
// ones.
QSet<QUuid> Switcher::movableSelectedLayers(const StudioScene& scene) const {
  QSet<QUuid> movable;
  for (const QUuid& id : scene.selectedLayerIDs(validSelection()))
    if (const Layer* layer = scene.layerWithID(id); layer && !scene.isLayerLocked(*layer)) movable.insert(id);
  return movable;
}

bool Switcher::removeSelectedLayers(bool includeLocked) {
  const Selection chosen = validSelection();
  if (chosen.isEmpty()) return false;
  StudioScene scene = *editingScene();
  const bool removed = scene.removeLayers(chosen, includeLocked);
  sceneList_->updateScene(scene);
  // When nothing was removed, for example because all chosen layers are locked, the selection
  // stays. After any removal it is cleared whole, even if locked layers remain.
  if (removed) setSelection({});
  return removed;
}

bool Switcher::groupSelection() {
  const Selection chosen = validSelection();
  if (chosen.isEmpty()) return false;
  StudioScene scene = *editingScene();
  // A single group chosen alone is refused, as there is nothing to join it with.
  if (chosen.size() == 1 && scene.groupWithID(*chosen.begin())) return false;
  const std::optional<QUuid> group = scene.groupLayers(chosen);
  sceneList_->updateScene(scene);
  if (!group) return false;
  setSelection({*group});
  return true;
}

bool Switcher::ungroupSelection() {
  const Selection chosen = validSelection();
  if (chosen.isEmpty()) return false;
  StudioScene scene = *editingScene();
  QSet<QUuid> groups;
  QSet<QUuid> groupedLayers;
  for (const QUuid& id : chosen) {
    if (scene.groupWithID(id)) groups.insert(id);
    else if (const Layer* layer = scene.layerWithID(id); layer && scene.groupWithID(layer->group))
      groupedLayers.insert(id);
  }
  if (groups.isEmpty() && groupedLayers.isEmpty()) return false;
  // Group ids give way to the ids ungroup returns. With G holding A and B, and C a member of H,
  // choosing G and C frees A and B, takes C out of H, and selects A, B and C.
  Selection next = chosen;
  for (const QUuid& group : groups) {
    next.remove(group);
    for (const QUuid& freed : scene.ungroup(group)) next.insert(freed);
  }
  if (!groupedLayers.isEmpty()) scene.removeFromGroups(groupedLayers);
  sceneList_->updateScene(scene);
  setSelection(next);
  return true;
}

bool Switcher::duplicateSelection() {
  const Selection chosen = validSelection();
  if (chosen.isEmpty()) return false;
  StudioScene scene = *editingScene();
  const QSet<QUuid> copies = scene.duplicateLayers(chosen);
  sceneList_->updateScene(scene);
  setSelection(copies);
  return !copies.isEmpty();
}

bool Switcher::nudgeSelection(double dx, double dy) {
  const std::optional<StudioScene> edited = editingScene();
  if (!edited) return false;
  const QSet<QUuid> movable = movableSelectedLayers(*edited);
  if (movable.isEmpty()) return false;
  StudioScene scene = *edited;
  // Wide layout: the frames move directly, with no clamp, so a layer can leave the canvas.
  if (!editVertical_) {
    for (Layer& layer : scene.layers) {
      if (!movable.contains(layer.id)) continue;
      layer.frame.x += dx;
      layer.frame.y += dy;
    }
  } else {
    // Tall layout: the shift is made on a derived copy, and only the sync below carries it into
    // the stored scene.
    StudioScene tall = tallCopy(scene, editor_.verticalStyle());
    for (Layer& layer : tall.layers) {
      if (!movable.contains(layer.id)) continue;
      layer.frame.x += dx;
      layer.frame.y += dy;
    }
    syncVerticalPlacement(tall, scene, editor_.verticalStyle());
  }
  sceneList_->updateScene(scene);
  return true;
}

bool Switcher::rotateSelectedLayers(bool fit, double degrees) {
  const std::optional<StudioScene> edited = editingScene();
  if (!edited) return false;
  const QSet<QUuid> movable = movableSelectedLayers(*edited);
  if (movable.isEmpty()) return false;
  // Frames are fractions of the canvas, but a turn needs true proportions: 0.5 by 0.5 is 960 by
  // 540 on the wide canvas and 540 by 960 on the tall one.
  const double width = editVertical_ ? 1080 : 1920;
  const double height = editVertical_ ? 1920 : 1080;
  StudioScene scene = *edited;
  StudioScene working = editVertical_ ? tallCopy(scene, editor_.verticalStyle()) : scene;
  for (Layer& layer : working.layers) {
    if (!movable.contains(layer.id)) continue;
    layer.rotation = turnedBy(layer.rotation, degrees);
    // A layer turned back to no rotation skips the fit and keeps its frame.
    if (fit && layer.rotation) layer.frame = fitRotatedFrame(layer.frame, *layer.rotation, width, height);
  }
  if (!editVertical_) {
    scene = working;
  } else {
    // Without `fit` no frame was changed, so there are no placements to carry back, only
    // rotations.
    if (fit) syncVerticalPlacement(working, scene, editor_.verticalStyle());
    // One rotation serves both layouts.
    for (Layer& layer : scene.layers) {
      if (!movable.contains(layer.id)) continue;
      const Layer* turned = working.layerWithID(layer.id);
      layer.rotation = turned ? turned->rotation : std::nullopt;
    }
  }
  sceneList_->updateScene(scene);
  return true;
}

bool Switcher::selectAllLayers() {
  const std::optional<StudioScene> scene = editingScene();
  if (!scene || scene->layers.empty()) return false;
  Selection all;
  // A grouped layer is selected through its group: A and B in G plus a loose C give G and C. If
  // the group id names no group of the scene, the layer itself is taken.
  for (const Layer& layer : scene->layers) all.insert(layer.group && scene->groupWithID(layer.group) ? *layer.group : layer.id);
  setSelection(all);
  return true;
}

}  // namespace pellavo
