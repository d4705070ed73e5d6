// The scene editing state, and what a deleted scene leaves behind.

#include "engine/switcher/Switcher.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"

#include <algorithm>

namespace pellavo {

// ---- A deleted scene

void Switcher::forgetScene(const QUuid& id) {
  // The scene must already be gone from the list here: the fallback is scenes[0], which could
  // otherwise be the deleted scene itself.
  const std::vector<StudioScene>& scenes = sceneList_->scenes();
  const QString key = uuidText(id);
  if (stageHidden_.contains(key)) setStageHidden(key, true);
  const std::optional<QUuid> first = scenes.empty() ? std::nullopt : std::optional<QUuid>(scenes[0].id);
  if (program_->previewSceneID() == id) program_->setPreviewSceneID(first);
  if (program_->programSceneID() == id) {
    // The program is given an id in every branch: the first listed scene, else the first camera's
    // own scene, else one derived from an empty string. The preview above may simply become empty.
    if (first)
      program_->setProgramSceneID(first);
    else if (!cameras_->cameras().empty())
      program_->setProgramSceneID(stableUUID(cameras_->cameras()[0].id));
    else
      program_->setProgramSceneID(stableUUID(QString()));
  }
  // Works on a copy because setEditorTabs compares against editorTabs_; erasing in place would
  // look like no change and editorTabsChanged would not be emitted.
  std::vector<QUuid> tabs = editorTabs_;
  tabs.erase(std::remove(tabs.begin(), tabs.end(), id), tabs.end());
  setEditorTabs(std::move(tabs));
  // The tabs no longer hold the deleted id at this point, so back() is the last surviving tab.
  // With tabs A, B, C and C deleted while edited, B is edited next; with no tabs left, the first
  // listed scene is, and setEditingSceneID gives it a tab.
  if (editingSceneID_ == id)
    setEditingSceneID(!editorTabs_.empty() ? std::optional<QUuid>(editorTabs_.back()) : first);
  updateCompositor();
  frames_.remove(QStringLiteral("scene:") + key);
}

// ---- Editing state

void Switcher::setEditingSceneID(std::optional<QUuid> id) {
  // The signal fires only on a real change, and before the tab is added, so its handlers may still
  // see tabs without the new id.
  if (id != editingSceneID_) {
    editingSceneID_ = id;
    emit editingSceneIDChanged();
  }
  // Runs even when the id did not change, which restores a missing tab. An empty id leaves the
  // tabs alone.
  if (id && std::find(editorTabs_.begin(), editorTabs_.end(), *id) == editorTabs_.end()) {
    std::vector<QUuid> tabs = editorTabs_;
    tabs.push_back(*id);
    setEditorTabs(std::move(tabs));
  }
  updateCompositor();
}

void Switcher::setEditorTabs(std::vector<QUuid> tabs) {
  // Order counts in this comparison, so moving a tab is also announced.
  if (tabs == editorTabs_) return;
  editorTabs_ = std::move(tabs);
  emit editorTabsChanged();
}

void Switcher::openEditingScene() {
  const std::vector<StudioScene>& scenes = sceneList_->scenes();
  if (!editingSceneID_) setEditingSceneID(scenes.empty() ? std::nullopt : std::optional<QUuid>(scenes[0].id));
  // setEditingSceneID has already added the tab if it ran just above. This covers a scene that was
  // being edited before the call but has no tab.
  if (editingSceneID_ && std::find(editorTabs_.begin(), editorTabs_.end(), *editingSceneID_) == editorTabs_.end()) {
    std::vector<QUuid> tabs = editorTabs_;
    tabs.push_back(*editingSceneID_);
    setEditorTabs(std::move(tabs));
  }
}

void Switcher::setThumbnailsShowAll(bool value) {
  thumbnailsShowAll_ = value;
  updateCompositor();
}

void Switcher::setEditVertical(bool value) {
  if (value != editVertical_) {
    editVertical_ = value;
    emit editVerticalChanged();
  }
  // Sent even when the value stays the same, so choosing the current layout again still reaches
  // listeners, unlike editVerticalChanged.
  emit editLayoutChosen(value);
  updateCompositor();
}

void Switcher::setCoveredEditingLayer(std::optional<QUuid> id) {
  coveredEditingLayer_ = id;
  updateCompositor();
}

void Switcher::setSelection(const QSet<QUuid>& value) {
  if (value == selection_) return;
  selection_ = value;
  emit selectionChanged();
}

// An empty id clears the selection.
void Switcher::selectLayer(std::optional<QUuid> id) { setSelection(id ? QSet<QUuid>{*id} : QSet<QUuid>{}); }

void Switcher::setHoveredLayerID(std::optional<QUuid> id) {
  if (id == hoveredLayerID_) return;
  hoveredLayerID_ = id;
  emit hoveredLayerIDChanged();
}

void Switcher::setRenamingLayerID(std::optional<QUuid> id) {
  if (id == renamingLayerID_) return;
  renamingLayerID_ = id;
  emit renamingLayerIDChanged();
}

void Switcher::pickEditingScene(std::optional<QUuid> id) {
  const std::vector<StudioScene>& scenes = sceneList_->scenes();
  // Without an id, a scene already being edited is kept, and the first listed one is used only if
  // there is none. An id that is neither a listed scene nor a camera's changes nothing.
  if (!id) {
    if (!editingSceneID_) setEditingSceneID(scenes.empty() ? std::nullopt : std::optional<QUuid>(scenes[0].id));
  } else if (sceneList_->listedIndex(*id) >= 0) {
    setEditingSceneID(*id);
  } else {
    for (const CameraInfo& camera : cameras_->cameras()) {
      if (stableUUID(camera.id) != *id) continue;
      // A camera's own scene cannot be edited: it becomes a listed scene first.
      StudioScene scene = StudioScene::builtInScene(camera.id, camera.name);
      // The camera's own scene is addressed by stableUUID(camera.id), so the listed copy needs a
      // different id to be told apart from it. Its layers get new ids too, so two copies from one
      // camera share none.
      scene.id = QUuid::createUuid();
      for (Layer& layer : scene.layers) layer.id = QUuid::createUuid();
      const QUuid added = sceneList_->addScene(std::move(scene));
      // The program moves to the copy as well as the editor, so later edits show in the scene that
      // is on program.
      program_->setProgramSceneID(added);
      setEditingSceneID(added);
      break;
    }
  }
}

void Switcher::playMotionPreview(double duration) {
  // Each play takes a new token, and a timer acts only if its token is still the latest. Played
  // for 2 s at time 0 and again at 1 s, the first timer fires at 2 s, finds an old token and
  // leaves the preview running until 3 s.
  const uint64_t token = ++motionPlayToken_;
  const std::optional<double> start = MediaClock::now();
  if (start != motionPlayStart_) {
    motionPlayStart_ = start;
    emit motionPlayStartChanged();
  }
  updateCompositor();
  std::weak_ptr<int> alive = alive_;
  // A preview lasts at least half a second: a duration of 0.2 still runs for 0.5.
  timers_.after(std::max(duration, 0.5), [this, alive, token] {
    // The alive check has to come first, since reading motionPlayToken_ already touches the
    // switcher.
    if (!alive.lock() || token != motionPlayToken_) return;
    if (motionPlayStart_) {
      motionPlayStart_.reset();
      emit motionPlayStartChanged();
    }
    updateCompositor();
  });
}

void Switcher::stopMotionPreview() {
  if (!motionPlayStart_) return;
  // The pending timer is not cancelled; the new token makes it return without doing anything.
  ++motionPlayToken_;
  motionPlayStart_.reset();
  emit motionPlayStartChanged();
  updateCompositor();
}

bool Switcher::undoOrRedo(bool undo) {
  // False means nothing was changed: no scene is edited, the edited one is not listed, or the
  // history has no step in that direction.
  if (!editingSceneID_) return false;
  const int index = sceneList_->listedIndex(*editingSceneID_);
  if (index < 0) return false;
  const std::vector<StudioScene>& scenes = sceneList_->scenes();
  SceneHistory& history = sceneList_->history();
  // The scene as it stands now is handed to the history in exchange for the one to show.
  std::optional<StudioScene> other = undo ? history.undo(scenes[size_t(index)]) : history.redo(scenes[size_t(index)]);
  if (!other) return false;
  std::vector<StudioScene> list = scenes;
  list[size_t(index)] = std::move(*other);
  sceneList_->setScenes(std::move(list));
  return true;
}

}  // namespace pellavo
