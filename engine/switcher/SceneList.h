#pragma once
// The switcher's scene list: the listed scenes and their file, the scenes a
// guest's return brings, their undo history, and the operations on the list.
// Owned by the switcher and reached through it; what a change means for the
// program, the preview and the edited scene stays with the switcher. Main
// thread only.

#include "engine/model/SceneHistory.h"
#include "engine/model/StudioScene.h"
#include "engine/switcher/SwitcherTimers.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class FrameStore;
class Switcher;
class SwitcherServices;

class SceneList : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

 public:
  static constexpr double kSaveDelay = 0.5;

  // The list starts empty; the switcher reads the file at its start.
  SceneList(Switcher& switcher, SwitcherServices& services, SwitcherTimers& timers, FrameStore& frames,
            QString scenesPath);
  ~SceneList() override;

  // ---- Scenes and their file.
  const std::vector<StudioScene>& scenes() const { return scenes_; }
  void setScenes(std::vector<StudioScene> scenes);
  const std::vector<StudioScene>& guestScenes() const { return guestScenes_; }
  void setGuestScenes(std::vector<StudioScene> scenes);
  QSet<QUuid> transient;  // listed scenes never written to the file
  bool freshInstall() const { return freshInstall_; }
  SceneHistory& history() { return history_; }
  // The problem the user must see (a scene file that could not be read or written); empty when none.
  QString problem() const { return problem_; }
  void scheduleSave();
  // Writes a pending save now (quit, SIGTERM, SIGINT).
  void flushSave();
  bool savePending() const { return saveTimer_ != 0; }

  // ---- Operations.
  // The place of the listed scene with this id; -1 when none is listed.
  int listedIndex(const QUuid& id) const;
  QUuid addScene(StudioScene scene);
  QString uniqueSceneName(const QString& name) const;
  void updateScene(const StudioScene& scene);
  // A listed scene, a guest scene or a camera's own scene.
  std::optional<StudioScene> sceneWithID(const std::optional<QUuid>& id) const;
  void duplicateScene(const QUuid& id);
  void moveScenes(const QSet<int>& offsets, int target);
  void deleteScene(const QUuid& id);
  void putGuestScene(const StudioScene& scene);
  void dropGuestScenes();
  void toggleLayerVisible(const QUuid& sceneID, const QUuid& layerID);
  void setLayersVisible(const QUuid& sceneID, const QSet<QUuid>& layerIDs, bool visible);
  void setGroupVisible(const QUuid& sceneID, const QUuid& groupID, bool visible);
  void showAllLayers(const QUuid& sceneID);

 signals:
  void scenesChanged();
  void guestScenesChanged();
  void problemChanged();

 private:
  // The switcher reads the file at its start.
  friend class Switcher;
  // The camera part rebinds the shipped scenes to the first camera of a fresh install.
  friend class CameraList;
  // Reads the scene file into the list; the scenes read, none when the file was fresh or unreadable.
  std::optional<std::vector<StudioScene>> load();
  void setProblem(const QString& text, bool fromSave = false);
  void writeSave(const std::vector<StudioScene>& list);

  Switcher& switcher_;
  SwitcherServices& services_;
  SwitcherTimers& timers_;
  FrameStore& frames_;
  QString scenesPath_;
  // Every callback handed out holds a weak copy and does nothing once the list is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::vector<StudioScene> scenes_;
  std::vector<StudioScene> guestScenes_;
  std::vector<StudioScene> shippedDefaults_;  // the default scenes as made at start, for the first-install rebind
  bool freshInstall_ = false;
  bool saveHeld_ = false;  // the unreadable file could not be moved aside: never write over it
  SwitcherTimers::Handle saveTimer_ = 0;
  std::vector<StudioScene> pendingSave_;
  SceneHistory history_;
  QString problem_;
  bool problemFromSave_ = false;  // a working save clears only a save's own problem
};

}  // namespace pellavo
