/*
 * Keeps the studio's live state (scenes, program and preview choice, output and transition
 * settings, camera cards) and turns each change into one CompositorState for the frame engine.
 * Start-up reads the stored settings, then the scene file, then brings up cameras, frame clock and
 * a one-second tick. Setters update a field, signal a real change and end in updateCompositor,
 * which looks the scenes up by id and pushes the whole state. Scene edits also restart a delayed
 * save. Delayed callbacks hold a weak reference to alive_ and do nothing once the switcher is
 * gone.
 */
#include "studio/switcher/Switcher.h"

#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "studio/frames/FrameStore.h"
#include "studio/frames/SourceIds.h"
#include "studio/scenes/ScenesFile.h"
#include "studio/switcher/QuitSignals.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// A QPointer turns null by itself when the object it watches is destroyed, so a reader gets null
// and not a dangling pointer.
QPointer<Switcher>& currentSwitcher() {
  static QPointer<Switcher> current;
  return current;
}

// Binds a reference member either to the object handed in, which stays the caller's, or to one
// built here and held by `own`. `make` runs only when nothing was given. The owning member must be
// declared before the reference that uses it, or its own initialisation would run later and wipe
// what was stored.
template <class T, class Own, class Made>
T& pick(T* given, Own& own, Made make) {
  if (given) return *given;
  own = make();
  return *own;
}

// QSet has no stable order; sorting makes equal sets store as equal arrays.
QJsonArray sortedArray(const QSet<QString>& set) {
  QStringList list(set.begin(), set.end());
  list.sort();
  return QJsonArray::fromStringList(list);
}

}  // namespace

Switcher* Switcher::current() { return currentSwitcher().data(); }

Switcher::Switcher(SwitcherSetup setup, QObject* parent)
    : QObject(parent),
      defaults_(setup.defaults ? *setup.defaults : Defaults::shared()),
      compositor_(pick(setup.compositor, ownCompositor_,
                       [&]() -> std::shared_ptr<CompositorLink> {
                         // A borrowed compositor wins over an owned one, and the real engine is
                         // built only when neither is given. The cameras below follow the same
                         // order.
                         if (setup.ownedCompositor) return setup.ownedCompositor;
                         return std::make_shared<EngineLink>();
                       })),
      services_(pick(setup.services, ownServices_, [] { return std::make_unique<SwitcherServices>(); })),
      cameraProvider_(pick(setup.cameras, ownCameraProvider_,
                           [&]() -> std::shared_ptr<CameraProvider> {
                             if (setup.ownedCameras) return setup.ownedCameras;
                             return std::make_shared<NoCameras>();
                           })),
      timers_(pick(setup.timers, ownTimers_, [] { return std::make_unique<QtSwitcherTimers>(); })),
      frames_(setup.frames ? *setup.frames : FrameStore::shared()),
      scenesPath_(setup.scenesPath.isEmpty() ? scenesFileURL() : setup.scenesPath) {
  // Settings come first: startUp already pushes a compositor state and starts drivers, and both
  // read the transition, resolution and switched-off cameras loaded here.
  readSettings();
  startUp();
  if (setup.flushOnQuit) {
    if (auto* app = QCoreApplication::instance())
      connect(app, &QCoreApplication::aboutToQuit, this, &Switcher::flushSave);
    // aboutToQuit and a quit signal may both arrive; the second flushSave finds no timer pending
    // and returns.
    connect(&QuitSignals::shared(), &QuitSignals::received, this, &Switcher::flushSave);
  }
  if (setup.watchWindows) installWindowWatch();
  currentSwitcher() = this;
}

Switcher::~Switcher() {
  // Timers may outlive the switcher (tests hand their own in); none may call back into it.
  timers_.cancel(tickTimer_);
  // A change made within the last save delay would be lost with the timer, so it is written now
  // while the members still exist.
  flushSave();
  // Test patterns draw on threads of their own into what the studio's parts read.
  for (const QString& id : QSet<QString>(testSources_)) dropTestSource(id);
  // A newer switcher may have registered itself since; only the registered one clears the entry.
  if (currentSwitcher() == this) currentSwitcher() = nullptr;
}

// Fills the fields directly, without signals or compositor updates. A missing key keeps the
// field's initial value or takes the fallback given beside it.
void Switcher::readSettings() {
  if (auto known = defaults_.object(QStringLiteral("systemCameras"))) {
    for (auto it = known->begin(); it != known->end(); ++it)
      if (it.value().isString()) knownSystemCameras_.insert(it.key(), it.value().toString());
  }
  if (auto order = defaults_.stringList(QStringLiteral("systemCameras.order"))) knownCameraOrder_ = *order;
  camerasOff_ = defaults_.boolean(QStringLiteral("cameras.off")).value_or(false);
  if (auto off = defaults_.stringList(QStringLiteral("cameras.offIDs"))) offCameras_ = QSet<QString>(off->begin(), off->end());
  camerasAutoSleep_ = defaults_.boolean(QStringLiteral("cameras.autosleep")).value_or(true);
  if (auto hidden = defaults_.stringList(QStringLiteral("stageHidden")))
    stageHidden_ = QSet<QString>(hidden->begin(), hidden->end());

  outputResolution_ = outputResolutionFromString(defaults_.string(QStringLiteral("outputResolution")).value_or(QString()))
                          .value_or(OutputResolution::hd);
  // Only the exact word "cut" selects a cut; a missing or unknown value gives a fade.
  transition_ = defaults_.string(QStringLiteral("transition")) == QStringLiteral("cut") ? TransitionKind::cut
                                                                                       : TransitionKind::fade;
  // With no style stored, the plain kind ("cut" or "fade") serves as style id, so the two settings
  // agree.
  if (auto style = defaults_.string(QStringLiteral("transition.style")))
    transitionStyle_ = *style;
  else if (auto kind = defaults_.string(QStringLiteral("transition")))
    transitionStyle_ = *kind;
  else
    transitionStyle_ = QStringLiteral("fade");
  const auto stored = defaults_.number(QStringLiteral("transitionDuration"));
  // A duration that is not finite would reach the take timer and the engine, so it falls back to
  // half a second, as a missing one does.
  duration_ = stored && std::isfinite(*stored) ? *stored : 0.5;
  launched_ = MediaClock::now();
}

// Order matters here: scenes first, then the ids that point into them, then cameras, and the
// engine's clock only once there is a state to draw.
void Switcher::startUp() {
  history_.limit = 100;
  history_.mergeWindow = 1.0;

  LoadedScenes loaded = loadScenes(scenesPath_);
  std::optional<std::vector<StudioScene>> fileScenes;
  std::vector<StudioScene> list;
  if (loaded.problem) {
    // Not a first start: the user's scenes are kept aside, the defaults only stand in.
    setProblem(*loaded.problem);
    saveHeld_ = !loaded.keptAside;
    list = defaultScenes();
  } else if (loaded.fresh) {
    freshInstall_ = true;
    list = defaultScenes();
    shippedDefaults_ = list;
  } else {
    list = loaded.scenes;
    // Set only when scenes really came from the file, so restoreAddedCameras can tell them from
    // defaults.
    fileScenes = loaded.scenes;
  }
  setScenes(std::move(list));

  // A fixed id fills the places that have no scene. With a single scene A, program and editing are
  // A and preview is the fallback; with none, program and preview are both the fallback and
  // editing is empty.
  const QUuid fallback = stableUUID(QStringLiteral("kamera"));
  setProgramSceneID(scenes_.empty() ? fallback : scenes_[0].id);
  setPreviewSceneID(scenes_.size() >= 2 ? scenes_[1].id : fallback);
  setEditingSceneID(scenes_.empty() ? std::nullopt : std::optional<QUuid>(scenes_[0].id));

  addedCameras_ = restoreAddedCameras(fileScenes);
  std::vector<CameraInfo> cards;
  // Cards follow the order of addedCameras_, not the catalogue's; a kind the catalogue lacks gets
  // no card.
  for (const QString& kind : addedCameras_)
    for (const CameraInfo& card : CameraInfo::catalogue())
      if (card.id == kind) cards.push_back(card);
  setCameras(std::move(cards));
  for (const QString& kind : addedCameras_)
    if (!offCameras_.contains(kind)) startDriver(kind);
  // Records the cards before showCameraOff runs below, so realCameraStates_ holds them as they
  // were without the off display.
  for (const CameraInfo& card : cameras_) realCameraStates_.insert(card.id, card);
  for (const QString& kind : addedCameras_)
    if (offCameras_.contains(kind)) showCameraOff(kind);

  // The token is checked inside the onMain task, not when the provider calls, because the switcher
  // may be destroyed between the two.
  std::weak_ptr<int> alive = alive_;
  cameraProvider_.watch([this, alive] {
    onMain([this, alive] {
      if (alive.lock()) refreshCameras();
    });
  });
  refreshCameras();
  compositor_.start();
  services_.startAVSyncSuggestions();
  // The id setters above only signal; this push gives the engine the chosen program, preview and
  // editing scenes.
  updateCompositor();
  tickTimer_ = timers_.every(1.0, [this, alive] {
    if (alive.lock()) secondTick();
  });
}

void Switcher::setProblem(const QString& text, bool fromSave) {
  // Set before the early return, so a repeated text still takes on its latest origin; writeSave
  // relies on that flag to decide what it may clear.
  problemFromSave_ = fromSave;
  if (problem_ == text) return;
  problem_ = text;
  emit problemChanged();
}

// ---- Scenes and the scene file

void Switcher::setScenes(std::vector<StudioScene> list) {
  // Compared before the move empties `list`. Only the signal depends on the result; saving,
  // drawing and caption layers are brought up to date on every call.
  const bool changed = list != scenes_;
  scenes_ = std::move(list);
  if (changed) emit scenesChanged();
  scheduleSave();
  updateCompositor();
  syncCaptionLayers();
}

// Guest scenes are never saved: scheduleSave collects from scenes_ alone.
void Switcher::setGuestScenes(std::vector<StudioScene> list) {
  const bool changed = list != guestScenes_;
  guestScenes_ = std::move(list);
  if (changed) emit guestScenesChanged();
  updateCompositor();
  syncCaptionLayers();
}

// Each call drops the waiting save and starts the delay again, so a burst of edits ends in one
// write of the last list. The list is copied now, without transient scenes, and flushSave writes
// that same copy.
void Switcher::scheduleSave() {
  timers_.cancel(saveTimer_);
  pendingSave_.clear();
  for (const StudioScene& scene : scenes_)
    if (!transient.contains(scene.id)) pendingSave_.push_back(scene);
  std::weak_ptr<int> alive = alive_;
  saveTimer_ = timers_.after(kSaveDelay, [this, alive] {
    if (!alive.lock()) return;
    // Zero means no save is waiting. It is cleared before writing because a failed write emits
    // problemChanged, and a save scheduled from there must keep its new timer id.
    saveTimer_ = 0;
    writeSave(pendingSave_);
  });
}

void Switcher::flushSave() {
  if (!saveTimer_) return;
  timers_.cancel(saveTimer_);
  saveTimer_ = 0;
  writeSave(pendingSave_);
}

// Success clears the problem text only if a failed save set it; a message from loading stays.
// After a failure nothing retries by itself.
void Switcher::writeSave(const std::vector<StudioScene>& list) {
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

// ---- Program, preview and takes

void Switcher::setProgramSceneID(std::optional<QUuid> id) {
  // Signals only; the caller must follow with updateCompositor for the engine to see the new id.
  if (id == programSceneID_) return;
  programSceneID_ = id;
  emit programSceneIDChanged();
}

void Switcher::setPreviewSceneID(std::optional<QUuid> id) {
  if (id == previewSceneID_) return;
  previewSceneID_ = id;
  emit previewSceneIDChanged();
}

// Goes by way of the preview, so the old program becomes the preview. With A on program and B in
// preview, going to C leaves C on program and A in preview.
void Switcher::goToScene(std::optional<QUuid> id) {
  if (id == programSceneID_) return;
  setPreviewSceneID(id);
  take(false);
}

void Switcher::setPreviewScene(std::optional<QUuid> id) {
  if (id == programSceneID_) return;
  setPreviewSceneID(id);
  updateCompositor();
}

// Swaps program and preview, then starts the transition. Without a preview, or with the same scene
// in both, nothing happens.
void Switcher::take(bool cut) {
  if (!previewSceneID_ || previewSceneID_ == programSceneID_) return;
  std::optional<StudioScene> outgoing = sceneWithID(programSceneID_);
  const std::optional<QUuid> incoming = previewSceneID_;
  const std::optional<QUuid> leaving = programSceneID_;
  setProgramSceneID(incoming);
  setPreviewSceneID(leaving);
  // These three fields are set only here and updateCompositor leaves them alone, so they must be
  // in place before it pushes. A later setTransition therefore does not alter the kind of the take
  // already sent.
  compositorState_.previous = std::move(outgoing);
  compositorState_.takeStarted = MediaClock::now();
  compositorState_.transition = cut ? TransitionKind::cut : transition_;
  updateCompositor();

  // Each take has its own token: only the newest take's end may clear the
  // flag, and an instant take ends any fade still running.
  const uint64_t token = ++takeToken_;
  // The token was raised just above, so the timer of an earlier fade can no longer match.
  if (cut || transition_ != TransitionKind::fade) {
    setIsTransitioning(false);
    return;
  }
  const TransitionStyle style = namedTransitionStyle(transitionStyle_, services_.kitTransitionStyles());
  if (style.item && style.item->hasClip && services_.itemSoundOn(style.item->id))
    services_.playTransitionClip(*style.item, float(services_.itemLevel(style.item->id)));
  setIsTransitioning(true);
  std::weak_ptr<int> alive = alive_;
  // Example with a duration of 0.6: takes at 0 and 0.4 set tokens 1 and 2. The timer at 0.6
  // carries 1 and is ignored; the one at 1.0 carries 2 and clears the flag.
  timers_.after(duration_, [this, alive, token] {
    if (alive.lock()) endTransition(token);
  });
}

void Switcher::endTransition(uint64_t token) {
  if (token != takeToken_) return;
  setIsTransitioning(false);
}

void Switcher::setIsTransitioning(bool value) {
  if (value == isTransitioning_) return;
  isTransitioning_ = value;
  emit isTransitioningChanged();
}

// `shown` true takes the key out of the hidden set, false puts it in. With stageHiddenTransient
// set, the change is drawn but not stored.
void Switcher::setStageHidden(const QString& key, bool shown) {
  if (shown)
    stageHidden_.remove(key);
  else
    stageHidden_.insert(key);
  emit stageHiddenChanged();
  if (!stageHiddenTransient) (void)defaults_.set(QStringLiteral("stageHidden"), sortedArray(stageHidden_));
  updateCompositor();
}

// ---- Output and transition settings

void Switcher::setOutputResolution(OutputResolution value) {
  // Only the signal waits for a real change. Storing regardless means that choosing the value
  // already in force as a default still writes it down.
  if (value != outputResolution_) {
    outputResolution_ = value;
    emit outputResolutionChanged();
  }
  (void)defaults_.set(QStringLiteral("outputResolution"), toString(value));
  updateCompositor();
}

void Switcher::setTransition(TransitionKind value) {
  if (value != transition_) {
    transition_ = value;
    emit transitionChanged();
  }
  (void)defaults_.set(QStringLiteral("transition"), toString(value));
  updateCompositor();
}

void Switcher::setDuration(double value) {
  if (!std::isfinite(value)) return;  // would not store and would stall every take
  if (value != duration_) {
    duration_ = value;
    emit durationChanged();
  }
  (void)defaults_.set(QStringLiteral("transitionDuration"), value);
  updateCompositor();
}

void Switcher::setTransitionStyle(const QString& value) {
  if (value == transitionStyle_) return;
  transitionStyle_ = value;
  emit transitionStyleChanged();
  (void)defaults_.set(QStringLiteral("transition.style"), value);
  // A style brings its own length when it has one, and every style but the built-in cut runs as a
  // fade. An unknown id resolves to the fade as well.
  const TransitionStyle style = namedTransitionStyle(value, services_.kitTransitionStyles());
  if (style.seconds > 0) setDuration(style.seconds);
  setTransition(style.id == QLatin1String("cut") ? TransitionKind::cut : TransitionKind::fade);
  updateCompositor();
}

void Switcher::setStudioMode(bool value) {
  if (value != studioMode_) {
    studioMode_ = value;
    emit studioModeChanged();
  }
  updateCompositor();
}

std::vector<TransitionStyle> Switcher::transitionStyles() const {
  std::vector<TransitionStyle> all = builtInTransitionStyles();
  for (TransitionStyle& style : services_.kitTransitionStyles()) all.push_back(std::move(style));
  return all;
}

// ---- The compositor state

StudioScene Switcher::editingSceneForCompositor(StudioScene scene) const {
  // `scene` is a copy, so the covered layer disappears from the editing picture alone; scenes_,
  // program and preview keep it.
  if (coveredEditingLayer_)
    if (Layer* layer = scene.layerWithID(*coveredEditingLayer_)) layer->visible = false;
  return scene;
}

// Null when the switcher was given a link other than EngineLink.
Compositor* Switcher::engine() {
  auto* link = dynamic_cast<EngineLink*>(&compositor_);
  return link ? &link->engine() : nullptr;
}

// Rebuilds everything but the take's own fields from the current members, so callers need not say
// what changed. It then matches screen streams and the test pattern to the scenes.
void Switcher::updateCompositor() {
  if (systemCamerasInUse() != usedSystemCameras_) refreshCameras();
  CompositorState& state = compositorState_;
  state.program = sceneWithID(programSceneID_);
  state.preview = sceneWithID(previewSceneID_);
  const std::optional<StudioScene> editing = sceneWithID(editingSceneID_);
  state.editing = editing ? std::optional<StudioScene>(editingSceneForCompositor(*editing)) : std::nullopt;
  state.thumbnails = thumbnailsShowAll_ ? scenes_ : stageScenes();
  state.duration = duration_;

  const TransitionStyle style = namedTransitionStyle(transitionStyle_, services_.kitTransitionStyles());
  const TransitionKitRun* item = style.item ? &*style.item : nullptr;
  state.shader = item ? item->shader : nullptr;
  state.transitionID = item ? std::optional<QString>(item->id) : std::nullopt;
  state.shaderP = item ? item->p : std::array<float, 4>{};
  state.shaderPast = item ? item->past : std::vector<std::optional<KitPastTrack>>{};

  // A kit's video and past frames are needed only while the transition kind is fade; under a cut
  // both are released.
  const bool fadeKit = item && transition_ == TransitionKind::fade;
  // state.shaderVideo still holds the video of the last push here, so it must be reset before the
  // next line replaces it.
  if (state.shaderVideo && (!item || item->video != state.shaderVideo)) services_.resetTransitionVideo(state.shaderVideo);
  state.shaderVideo = fadeKit ? item->video : nullptr;
  if (state.shaderVideo) services_.primeTransitionVideo(state.shaderVideo);
  services_.setFrameHistoryArmedForTransition(fadeKit && item->needsPast);

  state.shaderSet = item ? services_.kitShaderValues(*item) : std::vector<float>{};
  state.shaderText = item ? services_.kitTextValue(*item) : std::nullopt;
  state.renderPreview = studioMode_;
  state.editVertical = editVertical_;
  state.editPlay = motionPlayStart_;
  state.output = outputResolution_;
  // `state` refers to the member itself, so a change made by a directly connected slot still goes
  // out with the push below.
  emit compositorStateChanged();
  compositor_.setState(state);

  QSet<QString> screens;
  bool pattern = false;
  // Looks at every scene of the list, not just those on program or preview, so a source used
  // anywhere in it stays running across takes.
  for (const StudioScene& scene : scenes_)
    for (const Layer& layer : scene.layers) {
      // Relies on a screen capture layer having a source id; the optional is read unchecked.
      if (layer.isScreenCapture()) screens.insert(*layer.sourceID());
      pattern = pattern || layer.sourceID() == sourceid::layerPattern;
    }
  services_.syncScreenStreams(screens);
  if (pattern && !testSources_.contains(sourceid::layerPattern)) {
    testSources_.insert(sourceid::layerPattern);
    services_.startTestPattern(sourceid::layerPattern, localized("Test Deseni"), localized("KAMERA GEREKMEZ"), 0.57);
  } else if (!pattern) {
    dropTestSource(sourceid::layerPattern);
  }
}

// ---- Window and application visibility

void Switcher::visibilityChanged() {
  // Only sleeping cameras are reconsidered here; the demand for pictures is updated either way.
  if (camerasAsleep_) updateCameraSleep();
  updateDemand();
}

}  // namespace pellavo
