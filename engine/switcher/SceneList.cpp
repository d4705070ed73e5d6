/*
 * Holds the listed scenes and the guest scenes, and carries out the edits on them. An edit copies
 * the list, changes the copy and hands it to setScenes, which signals, schedules a save and
 * updates the compositor and caption layers; guest scenes pass through setGuestScenes and are not
 * saved. Saving is debounced: a change restarts the timer with a new snapshot, and flushSave
 * writes a waiting one at once. load comes first, because it sets the history's limits and decides
 * whether the scene file may be overwritten.
 */
#include "engine/switcher/SceneList.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/scenes/ScenesFile.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace pellavo {

SceneList::SceneList(Switcher& switcher, SwitcherServices& services, SwitcherTimers& timers, FrameStore& frames,
                     QString scenesPath)
    : switcher_(switcher), services_(services), timers_(timers), frames_(frames), scenesPath_(std::move(scenesPath)) {}

SceneList::~SceneList() = default;

// Returns the scenes as they stood in the file, before relabelling, and nothing when defaults were
// used instead. The list in use is published through setScenes.
std::optional<std::vector<StudioScene>> SceneList::load() {
  history_.limit = 100;
  history_.mergeWindow = 1.0;

  LoadedScenes loaded = loadScenes(scenesPath_);
  std::optional<std::vector<StudioScene>> fileScenes;
  std::vector<StudioScene> list;
  if (loaded.problem) {
    // Not a first start: the user's scenes are kept aside, the defaults only stand in.
    setProblem(*loaded.problem);
    // Must be set before setScenes below, which schedules a save. If the unreadable file could not
    // be put aside, that save would overwrite the user's only copy.
    saveHeld_ = !loaded.keptAside;
    list = defaultScenes();
  } else if (loaded.fresh) {
    freshInstall_ = true;
    list = defaultScenes();
    // Remembers the defaults exactly as made, before any edit.
    shippedDefaults_ = list;
  } else {
    list = loaded.scenes;
    fileScenes = loaded.scenes;
    // Left as a first start made them, they speak the language the studio now runs in.
    relabelFirstStartScenes(list);
  }
  setScenes(std::move(list));
  return fileScenes;
}

void SceneList::setProblem(const QString& text, bool fromSave) {
  // Updated before the early return, so the same text coming from another origin still changes
  // which kind of problem writeSave may clear.
  problemFromSave_ = fromSave;
  if (problem_ == text) return;
  problem_ = text;
  emit problemChanged();
}

// ---- Scenes and the scene file

void SceneList::setScenes(std::vector<StudioScene> list) {
  const bool changed = list != scenes_;
  scenes_ = std::move(list);
  if (changed) emit scenesChanged();
  scheduleSave();
  switcher_.updateCompositor();
  switcher_.syncCaptionLayers();
}

// Like setScenes but without a save, so guest scenes do not reach the scene file.
void SceneList::setGuestScenes(std::vector<StudioScene> list) {
  const bool changed = list != guestScenes_;
  guestScenes_ = std::move(list);
  if (changed) emit guestScenesChanged();
  switcher_.updateCompositor();
  switcher_.syncCaptionLayers();
}

// Takes the snapshot now, not when the timer fires: a change to transient after this point has no
// effect until the next call. Transient scenes stay in scenes_ but are left out of the file.
void SceneList::scheduleSave() {
  timers_.cancel(saveTimer_);
  pendingSave_.clear();
  for (const StudioScene& scene : scenes_)
    if (!transient.contains(scene.id)) pendingSave_.push_back(scene);
  std::weak_ptr<int> alive = alive_;
  saveTimer_ = timers_.after(kSaveDelay, [this, alive] {
    if (!alive.lock()) return;
    // Zero means that nothing is waiting; flushSave relies on it to avoid writing the same
    // snapshot twice.
    saveTimer_ = 0;
    writeSave(pendingSave_);
  });
}

// Writes the waiting snapshot without the delay and cancels its timer; does nothing when no save
// is due.
void SceneList::flushSave() {
  if (!saveTimer_) return;
  timers_.cancel(saveTimer_);
  saveTimer_ = 0;
  writeSave(pendingSave_);
}

void SceneList::writeSave(const std::vector<StudioScene>& list) {
  if (saveHeld_) {
    logLine("[sahneler] okunamayan sahne dosyası yerinde duruyor; üzerine yazılmadı");
    return;
  }
  auto saved = saveScenes(list, scenesPath_);  // logs its own failure
  if (saved) {
    // A save that works again clears its earlier failure; a scene file kept aside stays shown.
    if (problemFromSave_) setProblem(QString());
    return;
  }
  // The next change schedules the next attempt.
  setProblem(localized("Sahneler kaydedilemedi: %@", saved.failure().detail), true);
}

// ---- Operations

int SceneList::listedIndex(const QUuid& id) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].id == id) return int(i);
  return -1;
}

// The name may be changed to keep it unique, but the id is kept and returned.
QUuid SceneList::addScene(StudioScene scene) {
  scene.name = uniqueSceneName(scene.name);
  const QUuid id = scene.id;
  std::vector<StudioScene> list = scenes_;
  list.push_back(std::move(scene));
  setScenes(std::move(list));
  return id;
}

// Counts on from a number at the end of a taken name: "Scene 2" becomes "Scene 3", or "Scene 4" if
// that is taken too. A plain "Scene" becomes "Scene 2". A last word below 2 is kept as part of the
// name, so "Scene 1" becomes "Scene 1 2".
QString SceneList::uniqueSceneName(const QString& name) const {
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
    // Stops at the largest value even if that name is taken, since counting further would
    // overflow.
    if (!taken.contains(candidate) || n == std::numeric_limits<int64_t>::max()) return candidate;
  }
}

// Stores an edited scene and records the step in the history. A scene that is not listed is
// ignored.
void SceneList::updateScene(const StudioScene& given) {
  StudioScene scene = given;
  (void)services_.fitSceneText(scene);
  scene.tidyGroups();
  for (Layer& layer : scene.layers) {
    if (!layer.isScreenCapture()) continue;
    // Stays empty until the source has delivered a frame, and fitScreenAspect is then called
    // without a size.
    std::optional<QSize> size;
    if (auto frame = frames_.latest(*layer.sourceID()); frame && frame->buffer)
      size = QSize(frame->buffer->width(), frame->buffer->height());
    layer.fitScreenAspect(size);
  }
  const int index = listedIndex(scene.id);
  // Compared after the fitting above, so an edit that the fitting turns back into the stored scene
  // counts as no change.
  if (index < 0 || scenes_[size_t(index)] == scene) return;
  // Recorded before the list is replaced, while the old scene can still be read.
  history_.record(scenes_[size_t(index)], scene, MediaClock::now());
  std::vector<StudioScene> list = scenes_;
  list[size_t(index)] = std::move(scene);
  setScenes(std::move(list));
}

// Returns a copy, searching listed scenes first, then guests, then cameras. A camera's scene is
// not stored anywhere here; it is built on request when the id matches the one derived from the
// camera's id.
std::optional<StudioScene> SceneList::sceneWithID(const std::optional<QUuid>& id) const {
  if (!id) return std::nullopt;
  for (const StudioScene& scene : scenes_)
    if (scene.id == *id) return scene;
  for (const StudioScene& scene : guestScenes_)
    if (scene.id == *id) return scene;
  for (const CameraInfo& camera : switcher_.cameraList().cameras())
    if (stableUUID(camera.id) == *id) return StudioScene::builtInScene(camera.id, camera.name);
  return std::nullopt;
}

// Finds its scene through sceneWithID, so a guest's or a camera's scene can be copied into the
// list too. The scene and its layers get new ids, so that edits by id reach the copy alone.
void SceneList::duplicateScene(const QUuid& id) {
  std::optional<StudioScene> copy = sceneWithID(id);
  if (!copy) return;
  copy->id = QUuid::createUuid();
  // The suffixed name is made unique as well: if "X kopya" is taken, the next copy is "X kopya 2".
  copy->name = uniqueSceneName(localized("%@ kopya", copy->name));
  for (Layer& layer : copy->layers) layer.id = QUuid::createUuid();
  std::vector<StudioScene> list = scenes_;
  list.push_back(std::move(*copy));
  setScenes(std::move(list));
}

// target is a position in the list before the move. Moving offset 0 of A B C D to target 3 gives B
// C A D: when the loop reaches 3, rest holds B and C, so insertAt is 2. Moved scenes keep their
// order among themselves.
void SceneList::moveScenes(const QSet<int>& offsets, int target) {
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
  // The loop never meets a target past the last scene; such a target means the end, and a negative
  // one the front.
  if (target >= int(scenes_.size())) insertAt = int(rest.size());
  if (target < 0) insertAt = 0;
  rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
  setScenes(std::move(rest));
}

// The scene leaves the list first, so that it is no longer found there when forgetScene runs.
void SceneList::deleteScene(const QUuid& id) {
  std::vector<StudioScene> list;
  for (const StudioScene& scene : scenes_)
    if (scene.id != id) list.push_back(scene);
  setScenes(std::move(list));
  // The stage, program, preview and editor let go of it.
  switcher_.forgetScene(id);
}

// Replaces the guest scene with the same id in its place, or appends a new one.
void SceneList::putGuestScene(const StudioScene& scene) {
  std::vector<StudioScene> list = guestScenes_;
  auto it = std::find_if(list.begin(), list.end(), [&](const StudioScene& s) { return s.id == scene.id; });
  if (it != list.end())
    *it = scene;
  else
    list.push_back(scene);
  setGuestScenes(std::move(list));
}

// Keeps the guests while one of them is on program, so the picture on air does not lose its scene.
void SceneList::dropGuestScenes() {
  if (guestScenes_.empty()) return;
  ProgramPreview& program = switcher_.program();
  for (const StudioScene& scene : guestScenes_)
    if (scene.id == program.programSceneID()) return;
  for (const StudioScene& scene : guestScenes_) {
    if (scene.id != program.previewSceneID()) continue;
    // A preview showing a guest moves to the first listed scene that is not on program: with A on
    // program and A, B listed it becomes B. If there is no other scene it falls back to the
    // program's. This happens before the guests go, so preview does not point at a removed scene.
    std::optional<QUuid> next = program.programSceneID();
    for (const StudioScene& listed : scenes_)
      if (listed.id != program.programSceneID()) {
        next = listed.id;
        break;
      }
    program.setPreviewSceneID(next);
    break;
  }
  setGuestScenes({});
}

// Goes through setScenes without a history entry, as do the other visibility methods below.
void SceneList::toggleLayerVisible(const QUuid& sceneID, const QUuid& layerID) {
  const int index = listedIndex(sceneID);
  if (index < 0) return;
  std::vector<StudioScene> list = scenes_;
  Layer* layer = list[size_t(index)].layerWithID(layerID);
  if (!layer) return;
  layer->visible = !layer->visible;
  setScenes(std::move(list));
}

void SceneList::setLayersVisible(const QUuid& sceneID, const QSet<QUuid>& layerIDs, bool visible) {
  const int index = listedIndex(sceneID);
  if (index < 0) return;
  // Each layer that changes is published on its own. The layer is fetched anew every turn because
  // setScenes replaces scenes_ and would leave an earlier reference dangling.
  for (size_t i = 0; i < scenes_[size_t(index)].layers.size(); ++i) {
    const Layer& layer = scenes_[size_t(index)].layers[i];
    if (!layerIDs.contains(layer.id) || layer.visible == visible) continue;
    std::vector<StudioScene> list = scenes_;
    list[size_t(index)].layers[i].visible = visible;
    setScenes(std::move(list));
  }
}

void SceneList::setGroupVisible(const QUuid& sceneID, const QUuid& groupID, bool visible) {
  const int index = listedIndex(sceneID);
  if (index < 0) return;
  std::vector<StudioScene> list = scenes_;
  for (LayerGroup& group : list[size_t(index)].groups) {
    if (group.id != groupID) continue;
    // Already as asked, so nothing is published or saved.
    if (group.visible == visible) return;
    group.visible = visible;
    setScenes(std::move(list));
    return;
  }
}

void SceneList::showAllLayers(const QUuid& sceneID) {
  const int index = listedIndex(sceneID);
  if (index < 0) return;
  // Groups are switched on before layers, and each hidden one goes out through its own setScenes
  // call; those already visible cost nothing.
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

}  // namespace pellavo
