// Scene list operations and the scene editing state.

#include "engine/switcher/Switcher.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/Localized.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace pellavo {

int Switcher::listedIndex(const QUuid& id) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].id == id) return int(i);
  return -1;
}

QUuid Switcher::addScene(StudioScene scene) {
  scene.name = uniqueSceneName(scene.name);
  const QUuid id = scene.id;
  std::vector<StudioScene> list = scenes_;
  list.push_back(std::move(scene));
  setScenes(std::move(list));
  return id;
}

QString Switcher::uniqueSceneName(const QString& name) const {
  QSet<QString> taken;
  for (const StudioScene& scene : scenes_) taken.insert(scene.name);
  if (!taken.contains(name)) return name;
  const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString base = name;
  int64_t next = 2;
  static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
  if (words.size() >= 2 && number.match(words.last()).hasMatch()) {
    bool ok = false;
    // Too large for 64 bits, or with no room to count on: not a number.
    const qlonglong value = words.last().toLongLong(&ok);
    if (ok && value >= 2 && value < std::numeric_limits<int64_t>::max()) {
      base = words.mid(0, words.size() - 1).join(QLatin1Char(' '));
      next = value + 1;
    }
  }
  for (int64_t n = next;; ++n) {
    const QString candidate = base + QLatin1Char(' ') + QString::number(n);
    if (!taken.contains(candidate) || n == std::numeric_limits<int64_t>::max()) return candidate;
  }
}

void Switcher::updateScene(const StudioScene& given) {
  StudioScene scene = given;
  (void)services_.fitSceneText(scene);
  scene.tidyGroups();
  for (Layer& layer : scene.layers) {
    if (!layer.isScreenCapture()) continue;
    std::optional<QSize> size;
    if (auto frame = frames_.latest(*layer.sourceID()); frame && frame->buffer)
      size = QSize(frame->buffer->width(), frame->buffer->height());
    layer.fitScreenAspect(size);
  }
  const int index = listedIndex(scene.id);
  if (index < 0 || scenes_[size_t(index)] == scene) return;
  history_.record(scenes_[size_t(index)], scene, MediaClock::now());
  std::vector<StudioScene> list = scenes_;
  list[size_t(index)] = std::move(scene);
  setScenes(std::move(list));
}

std::optional<StudioScene> Switcher::sceneWithID(const std::optional<QUuid>& id) const {
  if (!id) return std::nullopt;
  for (const StudioScene& scene : scenes_)
    if (scene.id == *id) return scene;
  for (const StudioScene& scene : guestScenes_)
    if (scene.id == *id) return scene;
  for (const CameraInfo& camera : cameras_->cameras())
    if (stableUUID(camera.id) == *id) return StudioScene::builtInScene(camera.id, camera.name);
  return std::nullopt;
}

void Switcher::duplicateScene(const QUuid& id) {
  std::optional<StudioScene> copy = sceneWithID(id);
  if (!copy) return;
  copy->id = QUuid::createUuid();
  copy->name = uniqueSceneName(localized("%@ kopya", copy->name));
  for (Layer& layer : copy->layers) layer.id = QUuid::createUuid();
  std::vector<StudioScene> list = scenes_;
  list.push_back(std::move(*copy));
  setScenes(std::move(list));
}

void Switcher::moveScenes(const QSet<int>& offsets, int target) {
  std::vector<StudioScene> moved;
  std::vector<StudioScene> rest;
  int insertAt = 0;
  for (int i = 0; i < int(scenes_.size()); ++i) {
    if (i == target) insertAt = int(rest.size());
    if (offsets.contains(i))
      moved.push_back(scenes_[size_t(i)]);
    else
      rest.push_back(scenes_[size_t(i)]);
  }
  if (target >= int(scenes_.size())) insertAt = int(rest.size());
  if (target < 0) insertAt = 0;
  rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
  setScenes(std::move(rest));
}

void Switcher::deleteScene(const QUuid& id) {
  std::vector<StudioScene> list;
  for (const StudioScene& scene : scenes_)
    if (scene.id != id) list.push_back(scene);
  setScenes(std::move(list));
  const QString key = uuidText(id);
  if (stageHidden_.contains(key)) setStageHidden(key, true);
  const std::optional<QUuid> first = scenes_.empty() ? std::nullopt : std::optional<QUuid>(scenes_[0].id);
  if (program_->previewSceneID() == id) program_->setPreviewSceneID(first);
  if (program_->programSceneID() == id) {
    if (first)
      program_->setProgramSceneID(first);
    else if (!cameras_->cameras().empty())
      program_->setProgramSceneID(stableUUID(cameras_->cameras()[0].id));
    else
      program_->setProgramSceneID(stableUUID(QString()));
  }
  std::vector<QUuid> tabs = editorTabs_;
  tabs.erase(std::remove(tabs.begin(), tabs.end(), id), tabs.end());
  setEditorTabs(std::move(tabs));
  if (editingSceneID_ == id)
    setEditingSceneID(!editorTabs_.empty() ? std::optional<QUuid>(editorTabs_.back()) : first);
  updateCompositor();
  frames_.remove(QStringLiteral("scene:") + key);
}

void Switcher::putGuestScene(const StudioScene& scene) {
  std::vector<StudioScene> list = guestScenes_;
  auto it = std::find_if(list.begin(), list.end(), [&](const StudioScene& s) { return s.id == scene.id; });
  if (it != list.end())
    *it = scene;
  else
    list.push_back(scene);
  setGuestScenes(std::move(list));
}

void Switcher::dropGuestScenes() {
  if (guestScenes_.empty()) return;
  for (const StudioScene& scene : guestScenes_)
    if (scene.id == program_->programSceneID()) return;
  for (const StudioScene& scene : guestScenes_) {
    if (scene.id != program_->previewSceneID()) continue;
    std::optional<QUuid> next = program_->programSceneID();
    for (const StudioScene& listed : scenes_)
      if (listed.id != program_->programSceneID()) {
        next = listed.id;
        break;
      }
    program_->setPreviewSceneID(next);
    break;
  }
  setGuestScenes({});
}

void Switcher::toggleLayerVisible(const QUuid& sceneID, const QUuid& layerID) {
  const int index = listedIndex(sceneID);
  if (index < 0) return;
  std::vector<StudioScene> list = scenes_;
  Layer* layer = list[size_t(index)].layerWithID(layerID);
  if (!layer) return;
  layer->visible = !layer->visible;
  setScenes(std::move(list));
}

void Switcher::setLayersVisible(const QUuid& sceneID, const QSet<QUuid>& layerIDs, bool visible) {
  const int index = listedIndex(sceneID);
  if (index < 0) return;
  for (size_t i = 0; i < scenes_[size_t(index)].layers.size(); ++i) {
    const Layer& layer = scenes_[size_t(index)].layers[i];
    if (!layerIDs.contains(layer.id) || layer.visible == visible) continue;
    std::vector<StudioScene> list = scenes_;
    list[size_t(index)].layers[i].visible = visible;
    setScenes(std::move(list));
  }
}

void Switcher::setGroupVisible(const QUuid& sceneID, const QUuid& groupID, bool visible) {
  const int index = listedIndex(sceneID);
  if (index < 0) return;
  std::vector<StudioScene> list = scenes_;
  for (LayerGroup& group : list[size_t(index)].groups) {
    if (group.id != groupID) continue;
    if (group.visible == visible) return;
    group.visible = visible;
    setScenes(std::move(list));
    return;
  }
}

void Switcher::showAllLayers(const QUuid& sceneID) {
  const int index = listedIndex(sceneID);
  if (index < 0) return;
  for (size_t i = 0; i < scenes_[size_t(index)].groups.size(); ++i) {
    if (scenes_[size_t(index)].groups[i].visible) continue;
    std::vector<StudioScene> list = scenes_;
    list[size_t(index)].groups[i].visible = true;
    setScenes(std::move(list));
  }
  for (size_t i = 0; i < scenes_[size_t(index)].layers.size(); ++i) {
    if (scenes_[size_t(index)].layers[i].visible) continue;
    std::vector<StudioScene> list = scenes_;
    list[size_t(index)].layers[i].visible = true;
    setScenes(std::move(list));
  }
}

// ---- Editing state

void Switcher::setEditingSceneID(std::optional<QUuid> id) {
  if (id != editingSceneID_) {
    editingSceneID_ = id;
    emit editingSceneIDChanged();
  }
  if (id && std::find(editorTabs_.begin(), editorTabs_.end(), *id) == editorTabs_.end()) {
    std::vector<QUuid> tabs = editorTabs_;
    tabs.push_back(*id);
    setEditorTabs(std::move(tabs));
  }
  updateCompositor();
}

void Switcher::setEditorTabs(std::vector<QUuid> tabs) {
  if (tabs == editorTabs_) return;
  editorTabs_ = std::move(tabs);
  emit editorTabsChanged();
}

void Switcher::openEditingScene() {
  if (!editingSceneID_)
    setEditingSceneID(scenes_.empty() ? std::nullopt : std::optional<QUuid>(scenes_[0].id));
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
  if (!id) {
    if (!editingSceneID_) setEditingSceneID(scenes_.empty() ? std::nullopt : std::optional<QUuid>(scenes_[0].id));
  } else if (listedIndex(*id) >= 0) {
    setEditingSceneID(*id);
  } else {
    for (const CameraInfo& camera : cameras_->cameras()) {
      if (stableUUID(camera.id) != *id) continue;
      // A camera's own scene cannot be edited: it becomes a listed scene first.
      StudioScene scene = StudioScene::builtInScene(camera.id, camera.name);
      scene.id = QUuid::createUuid();
      for (Layer& layer : scene.layers) layer.id = QUuid::createUuid();
      const QUuid added = addScene(std::move(scene));
      program_->setProgramSceneID(added);
      setEditingSceneID(added);
      break;
    }
  }
}

void Switcher::playMotionPreview(double duration) {
  const uint64_t token = ++motionPlayToken_;
  const std::optional<double> start = MediaClock::now();
  if (start != motionPlayStart_) {
    motionPlayStart_ = start;
    emit motionPlayStartChanged();
  }
  updateCompositor();
  std::weak_ptr<int> alive = alive_;
  timers_.after(std::max(duration, 0.5), [this, alive, token] {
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
  ++motionPlayToken_;
  motionPlayStart_.reset();
  emit motionPlayStartChanged();
  updateCompositor();
}

bool Switcher::undoOrRedo(bool undo) {
  if (!editingSceneID_) return false;
  const int index = listedIndex(*editingSceneID_);
  if (index < 0) return false;
  std::optional<StudioScene> other =
      undo ? history_.undo(scenes_[size_t(index)]) : history_.redo(scenes_[size_t(index)]);
  if (!other) return false;
  std::vector<StudioScene> list = scenes_;
  list[size_t(index)] = std::move(*other);
  setScenes(std::move(list));
  return true;
}

}  // namespace pellavo
