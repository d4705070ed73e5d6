/*
 * Wires the switcher's parts together, starts them, and turns model changes into one
 * CompositorState for the frame engine. The constructor takes each service from the setup or makes
 * its own; startUp then loads the scenes, chooses the program, preview and edited scene, and
 * starts the cameras, the engine and a one-second tick. updateCompositor gathers the scene list,
 * the program part and the edit state into the kept compositorState_, hands it over, and brings
 * screen captures and the test pattern in line with it. A window watch reports visibility changes
 * to the camera list.
 */
#include "engine/switcher/Switcher.h"

#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/scenes/ScenesFile.h"
#include "engine/switcher/QuitSignals.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// Returns the given object and leaves `own` empty, or lets `make` fill `own`, which then keeps the
// object alive behind the returned reference. This runs in the member initialisers, so each `own`
// member must be declared before the reference it backs: declared after it, its own initialisation
// would come later and lose what was stored here.
template <class T, class Own, class Made>
T& pick(T* given, Own& own, Made make) {
  if (given) return *given;
  own = make();
  return *own;
}

// A QSet has no fixed order; sorting makes equal sets give equal lists in the settings.
QStringList sortedNames(const QSet<QString>& set) {
  QStringList list(set.begin(), set.end());
  list.sort();
  return list;
}

}  // namespace

Switcher::Switcher(Defaults& defaults, SwitcherSetup setup, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      compositor_(pick(setup.compositor, ownCompositor_,
                       [&]() -> std::shared_ptr<FrameEngineServices> {
                         if (setup.ownedCompositor) return setup.ownedCompositor;
                         return std::make_shared<EngineLink>(FrameStore::handed(setup.frames, "switcher"));
                       })),
      services_(pick(setup.services, ownServices_, [] { return std::make_unique<SwitcherServices>(); })),
      editor_(pick(setup.editor, ownEditor_, [] { return std::make_unique<EditorServices>(); })),
      cameraProvider_(pick(setup.cameras, ownCameraProvider_,
                           [&]() -> std::shared_ptr<CameraProvider> {
                             if (setup.ownedCameras) return setup.ownedCameras;
                             return std::make_shared<NoCameras>();
                           })),
      timers_(pick(setup.timers, ownTimers_, [] { return std::make_unique<QtSwitcherTimers>(); })),
      frames_(FrameStore::handed(setup.frames, "switcher")),
      sceneList_(std::make_unique<SceneList>(*this, services_, timers_, frames_,
                                             setup.scenesPath.isEmpty() ? scenesFileURL() : setup.scenesPath)),
      program_(std::make_unique<ProgramPreview>(*this, defaults_, services_, timers_)),
      cameras_(std::make_unique<CameraList>(*this, defaults_, services_, cameraProvider_, compositor_, frames_)) {
  readSettings();
  startUp();
  // The scene list is the receiver of both connections, so they end with it and no late quit
  // reaches a destroyed list.
  if (setup.flushOnQuit) {
    if (auto* app = QCoreApplication::instance())
      connect(app, &QCoreApplication::aboutToQuit, sceneList_.get(), &SceneList::flushSave);
    connect(&QuitSignals::shared(), &QuitSignals::received, sceneList_.get(), &SceneList::flushSave);
  }
  if (setup.watchWindows) installWindowWatch();
}

Switcher::~Switcher() {
  // Timers may outlive the switcher (tests hand their own in); none may call back into it.
  timers_.cancel(tickTimer_);
  // A save still waiting for its delay would be lost with the list, so it is written while the
  // list and its services are alive.
  sceneList_->flushSave();
  cameras_->dropTestSources();
}

void Switcher::readSettings() {
  if (auto hidden = findSetting(defaults_, keys::stageHidden))
    stageHidden_ = QSet<QString>(hidden->begin(), hidden->end());

  launched_ = MediaClock::now();
}

void Switcher::startUp() {
  const std::optional<std::vector<StudioScene>> fileScenes = sceneList_->load();
  const std::vector<StudioScene>& scenes = sceneList_->scenes();

  // Stands in where the list is too short. With one listed scene, program and editor get that
  // scene and the preview gets this id; with none, program and preview both get it and no scene is
  // edited.
  const QUuid fallback = stableUUID(QStringLiteral("kamera"));
  program_->setProgramSceneID(scenes.empty() ? fallback : scenes[0].id);
  program_->setPreviewSceneID(scenes.size() >= 2 ? scenes[1].id : fallback);
  setEditingSceneID(scenes.empty() ? std::nullopt : std::optional<QUuid>(scenes[0].id));

  cameras_->start(fileScenes);

  std::weak_ptr<int> alive = alive_;
  cameraProvider_.watch([this, alive] {
    // The alive check sits inside the main-thread step, because the switcher may go between the
    // provider's call and that step; a check made outside it would prove nothing by then.
    onMain([this, alive] {
      if (alive.lock()) cameras_->refreshCameras();
    });
  });
  cameras_->refreshCameras();
  compositor_.start();
  services_.startAVSyncSuggestions();
  updateCompositor();
  tickTimer_ = timers_.every(1.0, [this, alive] {
    if (alive.lock()) secondTick();
  });
}

// ---- The stage

void Switcher::setStageHidden(const QString& key, bool shown) {
  // The argument says shown while the set holds hidden keys, so true removes the key and false
  // adds it.
  if (shown)
    stageHidden_.remove(key);
  else
    stageHidden_.insert(key);
  emit stageHiddenChanged();
  // A transient change reaches the signal and the picture but not the settings. The write's result
  // is dropped, so a failed write still leaves the change in force for this run.
  if (!stageHiddenTransient) (void)writeSetting(defaults_, keys::stageHidden, sortedNames(stageHidden_));
  updateCompositor();
}

// ---- The compositor state

StudioScene Switcher::editingSceneForCompositor(StudioScene scene) const {
  // The scene came in by value, so hiding the covered layer changes this copy alone; the listed
  // scene keeps its visibility.
  if (coveredEditingLayer_)
    if (Layer* layer = scene.layerWithID(*coveredEditingLayer_)) layer->visible = false;
  return scene;
}

Compositor* Switcher::engine() {
  auto* link = dynamic_cast<EngineLink*>(&compositor_);
  return link ? &link->engine() : nullptr;
}

void Switcher::updateCompositor() {
  cameras_->refreshIfUseChanged();
  // The state is refilled in place, not built anew: fields not assigned below keep their values,
  // and the previous shaderVideo is still needed further down.
  CompositorState& state = compositorState_;
  state.program = sceneList_->sceneWithID(program_->programSceneID());
  state.preview = sceneList_->sceneWithID(program_->previewSceneID());
  const std::optional<StudioScene> editing = sceneList_->sceneWithID(editingSceneID_);
  state.editing = editing ? std::optional<StudioScene>(editingSceneForCompositor(*editing)) : std::nullopt;
  state.thumbnails = thumbnailsShowAll_ ? sceneList_->scenes() : stageScenes();
  state.duration = program_->duration();

  const TransitionStyle style = namedTransitionStyle(program_->transitionStyle(), services_.kitTransitionStyles());
  // Points into the local `style`, so it is good only until this function returns; the state takes
  // values from it, not the pointer.
  const TransitionKitRun* item = style.item ? &*style.item : nullptr;
  state.shader = item ? item->shader : nullptr;
  state.transitionID = item ? std::optional<QString>(item->id) : std::nullopt;
  state.shaderP = item ? item->p : std::array<float, 4>{};
  state.shaderPast = item ? item->past : std::vector<std::optional<KitPastTrack>>{};

  // The item's video and frame history are used only when the transition is a fade, while its
  // shader and shader values are filled in for any kind.
  const bool fadeKit = item && program_->transition() == TransitionKind::fade;
  // Must run before the assignment below, which overwrites the only pointer here to the previous
  // video. It is reset when the item is gone or brings a different one.
  if (state.shaderVideo && (!item || item->video != state.shaderVideo)) services_.resetTransitionVideo(state.shaderVideo);
  state.shaderVideo = fadeKit ? item->video : nullptr;
  if (state.shaderVideo) services_.primeTransitionVideo(state.shaderVideo);
  services_.setFrameHistoryArmedForTransition(fadeKit && item->needsPast);

  state.shaderSet = item ? services_.kitShaderValues(*item) : std::vector<float>{};
  state.shaderText = item ? services_.kitTextValue(*item) : std::nullopt;
  state.renderPreview = program_->studioMode();
  state.editVertical = editVertical_;
  state.editPlay = motionPlayStart_;
  state.output = program_->outputResolution();
  emit compositorStateChanged();
  compositor_.setState(state);

  QSet<QString> screens;
  // Collects from every listed scene, on program or not and with hidden layers included. The set
  // makes two layers showing the same screen ask for one stream.
  for (const StudioScene& scene : sceneList_->scenes())
    for (const Layer& layer : scene.layers)
      if (layer.isScreenCapture()) screens.insert(*layer.sourceID());
  services_.syncScreenStreams(screens);
  cameras_->showPattern(sourceid::layerPattern, patternPeriod(state));
}

std::optional<double> Switcher::patternPeriod(const CompositorState& state) {
  // Compares source ids only, so a layer whose `visible` is off counts too. A layer without a
  // source id never matches.
  const auto holds = [](const std::optional<StudioScene>& scene) {
    if (!scene) return false;
    for (const Layer& layer : scene->layers)
      if (layer.sourceID() == sourceid::layerPattern) return true;
    return false;
  };
  // Work follows what is seen: the pictures drawn at the frame rate move at
  // its pace, a scene tile is redrawn only now and then, and a scene nobody
  // sees needs no pattern at all. A scene fading out is left out: its last
  // half second keeps the tiles' pace rather than holding the full rate on.
  if (holds(state.program) || (state.renderPreview && holds(state.preview)) || holds(state.editing))
    return TestPatternRate::kFull;
  for (const StudioScene& scene : state.thumbnails)
    if (holds(scene)) return TestPatternRate::kTile;
  return std::nullopt;
}

// ---- Window and application visibility

namespace {

// Exposure, state and show/hide of any top-level window, coalesced into one
// call on the next turn of the event loop.
class WindowWatch final : public QObject {
 public:
  explicit WindowWatch(std::function<void()> changed) : changed_(std::move(changed)) {}

 protected:
  // Installed on the application, the filter sees events for all its objects, hence the cast to
  // QWindow. Returning false lets each event go on to its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (qobject_cast<QWindow*>(watched) && (type == QEvent::Expose || type == QEvent::WindowStateChange ||
                                            type == QEvent::Show || type == QEvent::Hide))
      post();
    return false;
  }

 public:
  void post() {
    // If Show and Expose arrive in the same turn, the first starts the timer and the second
    // returns here, giving one call.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before the callback, so that an event posted during it schedules another call
      // instead of being swallowed.
      pending_ = false;
      changed_();
    });
  }

 private:
  std::function<void()> changed_;
  bool pending_ = false;
};

}  // namespace

void Switcher::installWindowWatch() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  auto watch = std::make_unique<WindowWatch>([this] { cameras_->visibilityChanged(); });
  app->installEventFilter(watch.get());
  // The unique_ptr is moved into windowWatch_ below, so the connection uses the raw pointer, with
  // the watch itself as context to end it in time. windowWatch_ is the last member declared and so
  // is destroyed before cameras_, which the callback uses.
  WindowWatch* raw = watch.get();
  connect(app, &QGuiApplication::applicationStateChanged, raw, [raw] { raw->post(); });
  windowWatch_ = std::move(watch);
}

}  // namespace pellavo
