#pragma once
// The studio's root model: the edited scene and the stage; the scene list and
// its file in its SceneList, program, preview and takes in its
// ProgramPreview, the cameras and their power in its CameraList. Every change
// that affects a picture becomes a new CompositorState handed to the frame
// engine. Main thread only.

#include "output/settings/OutputSettings.h"
#include "engine/model/StudioScene.h"
#include "engine/switcher/CameraInfo.h"
#include "engine/switcher/CameraList.h"
#include "engine/switcher/CameraProvider.h"
#include "engine/switcher/FrameEngineServices.h"
#include "engine/switcher/ProgramPreview.h"
#include "engine/switcher/SceneList.h"
#include "engine/switcher/SwitcherServices.h"
#include "engine/switcher/SwitcherTimers.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class DataSources;
class Defaults;
struct EditorServices;
class FrameStore;
struct ScreenSource;
struct InteractionItem;
namespace newlayers {
struct DataPick;
}

// Whether one of the scene's visible layers shows this source (group visibility aside).
bool sceneShowsSource(const StudioScene& scene, const QString& sourceID);

// What the switcher is made with. Null members get the real thing (or, for
// the cameras, none at all unless a provider is handed over).
struct SwitcherSetup {
  FrameEngineServices* compositor = nullptr;
  SwitcherServices* services = nullptr;
  EditorServices* editor = nullptr;  // what its editing commands and the scene editors over it ask above them
  CameraProvider* cameras = nullptr;
  // Handed over for the switcher's lifetime; used where the pointer above is null.
  std::shared_ptr<FrameEngineServices> ownedCompositor;
  std::shared_ptr<CameraProvider> ownedCameras;
  SwitcherTimers* timers = nullptr;
  FrameStore* frames = nullptr;  // required
  QString scenesPath;  // empty: scenesFileURL()
  bool watchWindows = true;
  bool flushOnQuit = true;
};

class Switcher : public QObject {
  Q_OBJECT

 public:
  // What it and its camera list keep between runs is read from and written to `defaults`.
  explicit Switcher(Defaults& defaults, SwitcherSetup setup = {}, QObject* parent = nullptr);
  ~Switcher() override;

  // ---- The scene list, its file and its history.
  SceneList& sceneList() { return *sceneList_; }
  const SceneList& sceneList() const { return *sceneList_; }
  // The pictures this switcher's sources and frame engine write, which the views over it read.
  FrameStore& frames() const { return frames_; }

  // What the editing commands and the scene editors over this switcher ask of the areas above.
  EditorServices& editorServices() { return editor_; }

  // ---- Program, preview, takes, and the output and transition settings.
  ProgramPreview& program() { return *program_; }
  const ProgramPreview& program() const { return *program_; }

  // ---- The stage.
  const QSet<QString>& stageHidden() const { return stageHidden_; }
  void setStageHidden(const QString& key, bool shown);
  bool stageHiddenTransient = false;

  // ---- Editing state.
  std::optional<QUuid> editingSceneID() const { return editingSceneID_; }
  void setEditingSceneID(std::optional<QUuid> id);
  const std::vector<QUuid>& editorTabs() const { return editorTabs_; }
  void setEditorTabs(std::vector<QUuid> tabs);
  bool editVertical() const { return editVertical_; }
  void setEditVertical(bool value);
  const QSet<QUuid>& selection() const { return selection_; }
  void setSelection(const QSet<QUuid>& value);
  void selectLayer(std::optional<QUuid> id);
  std::optional<QUuid> hoveredLayerID() const { return hoveredLayerID_; }
  void setHoveredLayerID(std::optional<QUuid> id);
  std::optional<QUuid> renamingLayerID() const { return renamingLayerID_; }
  void setRenamingLayerID(std::optional<QUuid> id);
  // Opens a scene for editing: an id of a listed scene edits it; a camera's
  // own scene first becomes a listed scene on program; without an id the
  // edited scene stays, or the first one is picked.
  void pickEditingScene(std::optional<QUuid> id);
  // The edited scene as the open editor needs it: picked and in a tab.
  void openEditingScene();
  // Whether the thumbnails drawn are every listed scene (else the stage's list).
  void setThumbnailsShowAll(bool value);
  // The edited scene's layer an editor above the canvas covers, left out of its picture.
  void setCoveredEditingLayer(std::optional<QUuid> id);
  std::optional<double> motionPlayStart() const { return motionPlayStart_; }
  void playMotionPreview(double duration);
  void stopMotionPreview();
  bool undoOrRedo(bool undo);

  // ---- Editing commands: each works on the valid selection in the edited
  // scene, stores the result as one scene update and tells whether anything
  // happened (keyboard callers beep on false).
  std::optional<StudioScene> editingScene() const;
  std::optional<int> editingSceneIndex() const;
  // The selected ids that name a layer or group of the edited scene.
  Selection validSelection() const;
  bool removeSelectedLayers(bool includeLocked);
  bool groupSelection();
  bool ungroupSelection();
  bool duplicateSelection();
  // Moves the selected unlocked layers by fractions of the canvas; in the tall
  // layout the moved layers get hand placements and the wide frames stay.
  bool nudgeSelection(double dx, double dy);
  // Adds `degrees` to each selected unlocked layer's rotation; `fit` keeps the
  // turned layer on the canvas.
  bool rotateSelectedLayers(bool fit, double degrees);
  bool selectAllLayers();
  bool copySelection();
  bool cutSelection();
  bool pasteLayers();

  // ---- Add-layer templates: each inserts its layers above the rest and selects them.
  // Appends `groups` and `layers` as one update and selects `select`, else the last new layer.
  void insertLayers(const std::vector<Layer>& layers, const std::vector<LayerGroup>& groups = {},
                    std::optional<QUuid> select = std::nullopt);
  // 0 text, 1 lower third, 2 ticker, 3 clock; anything else text.
  void addTextLayer(int kind);
  // 0 box, 1 rounded box, 2 circle; anything else circle.
  void addShapeLayer(int kind);
  // Asks for image files and adds one picture layer each.
  void addImageLayers();
  // One picture layer for each file that reads as a picture or a video.
  void addImageLayers(const QStringList& paths);
  void addNameTag(const QString& name, const QString& title);
  void addCameraLayer(const CameraInfo& camera);
  void addGuestLayer(int slot);
  // Its pattern draws while some scene holds such a layer.
  void addTestPatternLayer();
  void addChatLayer();
  // Also switches live captions on.
  void addCaptionLayer();
  // Registers the source (its capture starts) even without an edited scene.
  void addScreenLayer(const ScreenSource& source);
  // A list's text and picture members are guessed from `data`'s first row of it.
  void addDataTextLayer(const newlayers::DataPick& pick, const DataSources& data);
  // A 3D layer of an installed interaction item, where the item's box sits.
  void addThreeLayer(const InteractionItem& item);

  // ---- Stage lists and notices.
  std::vector<CameraInfo> stageCameras() const;
  std::vector<StudioScene> stageScenes() const;
  struct StageEntry {
    QUuid id;
    QString name;
    bool operator==(const StageEntry&) const = default;
  };
  std::vector<StageEntry> stageEntries() const;
  std::optional<QString> cameraMessage(const std::optional<QUuid>& id) const;
  bool sceneDarkWithCamerasOff(const std::optional<QUuid>& id) const;
  bool layerPictureMissing(const Layer& layer) const;
  // Whether the program picture carries on-air graphics (a moment, an
  // interaction, a chat card) over its scene; read twice a second by monitors.
  bool programOnAir() const { return compositor_.programOnAir(); }
  void syncCaptionLayers();

  // ---- Cameras: the list, their drivers and power, and the engine's demand.
  CameraList& cameraList() { return *cameras_; }
  const CameraList& cameraList() const { return *cameras_; }

  // ---- Upkeep.
  void secondTick();
  void fitScreenLayers();
  void fitTextLayers();

  // ---- Engine.
  void updateCompositor();
  const CompositorState& compositorState() const { return compositorState_; }
  // The studio's frame engine, none when the switcher drives another link (tests).
  Compositor* engine();
  StudioScene editingSceneForCompositor(StudioScene scene) const;
  // How often the layers' test pattern draws for this state; none when no picture shows it.
  static std::optional<double> patternPeriod(const CompositorState& state);

 signals:
  void editingSceneIDChanged();
  void editorTabsChanged();
  void motionPlayStartChanged();
  void selectionChanged();
  void editVerticalChanged();
  void hoveredLayerIDChanged();
  void renamingLayerIDChanged();
  void stageHiddenChanged();
  void compositorStateChanged();
  // At the start of each insert of new layers, before the edited scene changes.
  void insertingLayers();
  // Each time a layout is chosen for the editor, the same one again too.
  void editLayoutChosen(bool tall);

 private:
  Layer clearOfTexts(Layer layer) const;
  // The camera part rebinds the shipped scenes to the first camera of a fresh install.
  friend class CameraList;
  // A take hands the outgoing scene and its transition to the compositor state.
  friend class ProgramPreview;
  // A deleted scene leaves the stage, program, preview and editor.
  friend class SceneList;
  void readSettings();
  void startUp();
  void forgetScene(const QUuid& id);
  void installWindowWatch();
  bool writesDefaults() const;
  QSet<QUuid> movableSelectedLayers(const StudioScene& scene) const;

  // Every callback handed out holds a weak copy and does nothing once the switcher is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  Defaults& defaults_;
  std::shared_ptr<FrameEngineServices> ownCompositor_;
  std::unique_ptr<SwitcherServices> ownServices_;
  std::unique_ptr<EditorServices> ownEditor_;
  std::shared_ptr<CameraProvider> ownCameraProvider_;
  std::unique_ptr<SwitcherTimers> ownTimers_;
  FrameEngineServices& compositor_;
  SwitcherServices& services_;
  EditorServices& editor_;
  CameraProvider& cameraProvider_;
  SwitcherTimers& timers_;
  FrameStore& frames_;
  double launched_ = 0;
  // Made before the other parts and gone after them: they read the list to their end.
  std::unique_ptr<SceneList> sceneList_;

  std::optional<QUuid> editingSceneID_;
  std::vector<QUuid> editorTabs_;
  std::optional<double> motionPlayStart_;
  uint64_t motionPlayToken_ = 0;

  QSet<QUuid> selection_;
  bool editVertical_ = false;
  std::optional<QUuid> hoveredLayerID_;
  std::optional<QUuid> renamingLayerID_;

  bool thumbnailsShowAll_ = false;
  std::optional<QUuid> coveredEditingLayer_;
  QSet<QString> stageHidden_;

  std::unique_ptr<ProgramPreview> program_;
  std::unique_ptr<CameraList> cameras_;
  CompositorState compositorState_;
  std::shared_ptr<KitTransitionVideo> primedVideo_;
  SwitcherTimers::Handle tickTimer_ = 0;
  std::unique_ptr<QObject> windowWatch_;
};

}  // namespace pellavo
