// The camera list, camera power and sleep, and the frame engine's demand.

#include "engine/switcher/CameraList.h"

#include "engine/switcher/Switcher.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/SwitcherServices.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace pellavo {

// Hidden layers do not count here, unlike in systemCamerasInUse and systemCamerasShown, which look
// at every layer.
bool sceneShowsSource(const StudioScene& scene, const QString& sourceID) {
  return std::any_of(scene.layers.begin(), scene.layers.end(),
                     [&](const Layer& layer) { return layer.visible && layer.sourceID() == sourceID; });
}

namespace {

// The prefix alone separates the system cameras from the action cameras, whose catalogue ids lack
// it.
bool isSystemCamera(const QString& id) { return id.startsWith(QLatin1String("av:")); }

// A QSet has no fixed order; sorting makes the same set give the same stored list every time.
QStringList sortedList(const QSet<QString>& set) {
  QStringList list(set.begin(), set.end());
  list.sort();
  return list;
}

// The upkeep fits the frames of text layers to their text, so those frames
// say nothing about whether the user touched the scene.
bool sameAsShipped(StudioScene scene, StudioScene shipped) {
  // The sizes must agree first, since the loop uses one index for both layer lists.
  if (scene.layers.size() != shipped.layers.size()) return false;
  for (size_t i = 0; i < scene.layers.size(); ++i)
    if (scene.layers[i].kind.textStyle() && shipped.layers[i].kind.textStyle())
      scene.layers[i].frame = shipped.layers[i].frame;
  return scene == shipped;
}

// Read once per run. A missing, unreadable or negative option falls back to kSleepDelay; 0 is
// accepted and lets the cameras sleep at the first idle check.
double sleepDelay() {
  static const double delay = [] {
    bool ok = false;
    const double value = uiSnapshotOptions().value(QStringLiteral("camsleep")).toDouble(&ok);
    return ok && value >= 0 ? value : CameraList::kSleepDelay;
  }();
  return delay;
}

}  // namespace

CameraList::CameraList(Switcher& switcher, Defaults& defaults, SwitcherServices& services, CameraProvider& provider,
                       FrameEngineServices& compositor, FrameStore& frames)
    : QObject(nullptr),
      switcher_(switcher),
      defaults_(defaults),
      services_(services),
      provider_(provider),
      compositor_(compositor),
      frames_(frames) {
  // Entries whose value is not a string are skipped, so a damaged setting costs only those names.
  if (auto known = findSetting(defaults_, keys::systemCameras)) {
    for (auto it = known->begin(); it != known->end(); ++it)
      if (it.value().isString()) knownSystemCameras_.insert(it.key(), it.value().toString());
  }
  if (auto order = findSetting(defaults_, keys::systemCamerasOrder)) knownCameraOrder_ = *order;
  camerasOff_ = readSetting(defaults_, keys::camerasOff);
  if (auto off = findSetting(defaults_, keys::camerasOffIDs)) offCameras_ = QSet<QString>(off->begin(), off->end());
  camerasAutoSleep_ = readSetting(defaults_, keys::camerasAutosleep);
}

CameraList::~CameraList() = default;

// Puts up the catalogue cards of the added kinds in their stored order, then starts a driver for
// each kind that is not switched off. The switched-off kinds get their off card last, which
// replaces the plain catalogue card in both cameras_ and realCameraStates_.
void CameraList::start(const std::optional<std::vector<StudioScene>>& fileScenes) {
  addedCameras_ = restoreAddedCameras(fileScenes);
  std::vector<CameraInfo> cards;
  for (const QString& kind : addedCameras_)
    for (const CameraInfo& card : CameraInfo::catalogue())
      if (card.id == kind) cards.push_back(card);
  setCameras(std::move(cards));
  for (const QString& kind : addedCameras_)
    if (!offCameras_.contains(kind)) startDriver(kind);
  for (const CameraInfo& card : cameras_) realCameraStates_.insert(card.id, card);
  for (const QString& kind : addedCameras_)
    if (offCameras_.contains(kind)) showCameraOff(kind);
}

// testSources_ tells whether a pattern runs and patternPeriods_ at what pace, so a repeated call
// with the same period reaches no service.
void CameraList::showPattern(const QString& id, std::optional<double> period) {
  if (!period) {
    patternPeriods_.remove(id);
    dropTestSource(id);
    return;
  }
  if (!testSources_.contains(id)) {
    testSources_.insert(id);
    services_.startTestPattern(id, localized("Test Deseni"), localized("KAMERA GEREKMEZ"), 0.57);
    // A pattern starts at its full rate.
    if (*period != TestPatternRate::kFull) services_.setTestPatternPeriod(id, *period);
  } else if (patternPeriods_.value(id, TestPatternRate::kFull) != *period) {
    // A running pattern without a stored period is taken to draw at the full rate, so asking for
    // kFull then changes nothing.
    services_.setTestPatternPeriod(id, *period);
  }
  patternPeriods_.insert(id, *period);
}

// The loop walks a copy of the set, so it does not depend on testSources_ staying unchanged while
// the patterns are dropped.
void CameraList::dropTestSources() {
  // Test patterns draw on threads of their own into what the studio's parts read.
  for (const QString& id : QSet<QString>(testSources_)) dropTestSource(id);
}

// Compares against the two sets the last refreshCameras stored. Calling this after a scene change
// is enough to open or close cameras, and the devices are not listed again when nothing moved.
void CameraList::refreshIfUseChanged() {
  if (systemCamerasInUse() != usedSystemCameras_ || systemCamerasShown() != shownSystemCameras_) refreshCameras();
}

// Sleeping cameras are checked right away, so a picture that comes into view can wake them. Awake
// ones are not put to sleep from here.
void CameraList::visibilityChanged() {
  if (camerasAsleep_) updateCameraSleep();
  updateDemand();
}

// A stored list wins, even an empty one, so removing every camera is respected at the next start.
// Without one, the list is worked out from the cameras the scenes use and the stored camera
// credentials, then saved so that later starts take the stored branch.
QStringList CameraList::restoreAddedCameras(const std::optional<std::vector<StudioScene>>& fileScenes) {
  const QString key = QStringLiteral("cameras.added");
  QSet<QString> catalogueIDs;
  for (const CameraInfo& card : CameraInfo::catalogue()) catalogueIDs.insert(card.id);
  // Stored ids the catalogue does not have are dropped from the result, but the setting itself is
  // not rewritten here.
  if (defaults_.contains(keys::camerasAdded.key())) {
    QStringList kept;
    for (const QString& id : readSetting(defaults_, keys::camerasAdded))
      if (catalogueIDs.contains(id)) kept.push_back(id);
    return kept;
  }
  QSet<QString> used;
  if (fileScenes)
    for (const StudioScene& scene : *fileScenes)
      for (const Layer& layer : scene.layers)
        if (auto source = layer.sourceID()) used.insert(*source);
  if (services_.goProCredentialsStored()) used.insert(QStringLiteral("gopro"));
  if (services_.instaStateStored()) used.insert(QStringLiteral("insta"));
  // Walking the catalogue instead of the set gives a fixed order and leaves out sources that are
  // not action cameras.
  QStringList added;
  for (const CameraInfo& card : CameraInfo::catalogue())
    if (used.contains(card.id)) added.push_back(card.id);
  (void)writeSetting(defaults_, keys::camerasAdded, added);
  if (!added.isEmpty()) logLine(QStringLiteral("[kamera] önceki kullanımdan eklenen kameralar: ") + added.join(QStringLiteral(", ")));
  return added;
}

// Every change of the cards made here goes through this comparison of whole lists, so
// camerasChanged is emitted only for a real difference. Callers therefore edit a copy and hand it
// in.
void CameraList::setCameras(std::vector<CameraInfo> list) {
  if (list == cameras_) return;
  cameras_ = std::move(list);
  emit camerasChanged();
}

// Starting twice or starting a kind that cannot be added does nothing. realDriverIDs_ is filled
// before the service call, so the kind already counts as running while the driver starts.
void CameraList::startDriver(const QString& kind) {
  if (realDriverIDs_.contains(kind) || !addableCameras().contains(kind)) return;
  realDriverIDs_.insert(kind);
  services_.startDriver(kind);
}

void CameraList::stopDriver(const QString& kind) {
  // remove() reports whether the kind was there, so a driver that was not started is not stopped
  // either.
  if (!realDriverIDs_.remove(kind)) return;
  services_.stopDriver(kind);
}

// Takes the catalogue card rather than the shown one, which drops battery, storage and other
// reported values. A kind outside the catalogue changes nothing.
void CameraList::showCameraOff(const QString& kind) {
  for (const CameraInfo& card : CameraInfo::catalogue()) {
    if (card.id != kind) continue;
    CameraInfo off = card;
    off.status = CameraInfo::Status::standby(localized("Kapalı"));
    realCameraStates_.insert(kind, off);
    dropTestSource(kind);
    std::vector<CameraInfo> list = cameras_;
    for (CameraInfo& shown : list)
      if (shown.id == kind) shown = off;
    setCameras(std::move(list));
    return;
  }
}

// Hidden layers count too, because a camera in use has to keep its card even when nobody sees it.
// Guest scenes are searched along with the studio's own.
QSet<QString> CameraList::systemCamerasInUse() const {
  QSet<QString> used;
  for (const auto* list : {&switcher_.sceneList().scenes(), &switcher_.sceneList().guestScenes()})
    for (const StudioScene& scene : *list)
      for (const Layer& layer : scene.layers)
        if (auto source = layer.sourceID(); source && isSystemCamera(*source)) used.insert(*source);
  const bool all = uiSnapshotOptions().contains(QStringLiteral("syscamuse"));
  for (const CameraInfo& camera : cameras_) {
    if (!isSystemCamera(camera.id)) continue;
    // A camera can also be on program or preview without a scene layer: the id derived from the
    // camera's own id then stands as the scene id.
    const QUuid scene = stableUUID(camera.id);
    if (all || scene == switcher_.program().programSceneID() || scene == switcher_.program().previewSceneID()) used.insert(camera.id);
  }
  return used;
}

QSet<QString> CameraList::systemCamerasShown() const {
  // An open camera keeps its light on and its decoding running: only the
  // pictures somebody sees keep it open. The outgoing scene of a fade is still
  // on air; guest scenes are seen by the guests they were made for.
  const ProgramPreview& program = switcher_.program();
  // The preview counts only in studio mode; otherwise its scene would keep a camera open that
  // nobody sees.
  std::vector<std::optional<QUuid>> onScreen{program.programSceneID(), switcher_.editingSceneID()};
  if (program.studioMode()) onScreen.push_back(program.previewSceneID());
  // One scene may be collected several times, for instance as a tile and as the program. The
  // result is a set, so this does no harm.
  std::vector<StudioScene> scenes =
      switcher_.thumbnailsShowAll_ ? switcher_.sceneList().scenes() : switcher_.stageScenes();
  for (const std::optional<QUuid>& id : onScreen)
    if (auto scene = switcher_.sceneList().sceneWithID(id)) scenes.push_back(std::move(*scene));
  if (program.isTransitioning() && switcher_.compositorState_.previous)
    scenes.push_back(*switcher_.compositorState_.previous);
  for (const StudioScene& scene : switcher_.sceneList().guestScenes()) scenes.push_back(scene);

  QSet<QString> shown;
  for (const StudioScene& scene : scenes)
    for (const Layer& layer : scene.layers)
      if (auto source = layer.sourceID(); source && isSystemCamera(*source)) shown.insert(*source);
  const bool all = uiSnapshotOptions().contains(QStringLiteral("syscamuse"));
  for (const CameraInfo& camera : cameras_) {
    if (!isSystemCamera(camera.id)) continue;
    const QUuid scene = stableUUID(camera.id);
    // An empty entry in onScreen cannot match, since the value searched for is always set.
    if (all || std::find(onScreen.begin(), onScreen.end(), std::optional<QUuid>(scene)) != onScreen.end())
      shown.insert(camera.id);
  }
  return shown;
}

// Asks the scene list for the program scene; when it has none with that id, the answer is false.
bool CameraList::isOnProgram(const QString& sourceID) const {
  const std::optional<StudioScene> program = switcher_.sceneList().sceneWithID(switcher_.program().programSceneID());
  return program && sceneShowsSource(*program, sourceID);
}

// An open page makes refreshCameras activate every connected camera that is neither a phone nor
// switched off, provided the cameras are on and awake. Closing it leaves just the shown ones.
void CameraList::setCamerasPageVisible(bool value) {
  if (value == camerasPageVisible_) return;
  camerasPageVisible_ = value;
  emit camerasPageVisibleChanged();
  refreshCameras();
}

// Keeps names and order in step with the connected devices and saves each of the two only when it
// changed, since this runs on every refresh. The names live in a hash, so how recently a camera
// was seen is known from the order list alone.
void CameraList::rememberSystemCameras(const std::vector<CameraDevice>& devices) {
  bool mapChanged = false;
  bool orderChanged = false;
  for (size_t i = 0; i < devices.size(); ++i) {
    const CameraDevice& device = devices[i];
    // The second test catches a new device with an empty name, for which value() would return an
    // equal empty string.
    if (knownSystemCameras_.value(device.id) != device.name || !knownSystemCameras_.contains(device.id)) {
      knownSystemCameras_.insert(device.id, device.name);
      mapChanged = true;
    }
    // The list only moves when a camera that was not among the newest comes back.
    const qsizetype at = knownCameraOrder_.indexOf(device.id);
    // With the order A, B, C and only C connected, C sits at 2, which is not below 1, so the order
    // becomes C, A, B. With A and B connected, both are already among the first two and nothing
    // moves, whichever is listed first.
    if (at < 0 || at >= qsizetype(devices.size())) {
      knownCameraOrder_.removeAll(device.id);
      knownCameraOrder_.prepend(device.id);
      orderChanged = true;
    }
  }
  // Names missing from the order list go to its end; otherwise the trimming below, which walks
  // that list, could never reach them.
  for (auto it = knownSystemCameras_.constBegin(); it != knownSystemCameras_.constEnd(); ++it)
    if (!knownCameraOrder_.contains(it.key())) {
      knownCameraOrder_.append(it.key());
      orderChanged = true;
    }
  // A machine that meets many cameras (a rental desk, a classroom) would grow
  // the remembered list without end: the least recently seen go first, never
  // one that is connected or used now.
  QSet<QString> keep = usedSystemCameras_;
  for (const CameraDevice& device : devices) keep.insert(device.id);
  // Going backwards meets the least recently seen first and keeps the lower indexes valid after
  // removeAt. With 65 names and the limit of 64, one is removed. If all of them are to be kept,
  // the list stays above the limit.
  for (qsizetype i = knownCameraOrder_.size() - 1; i >= 0 && knownSystemCameras_.size() > kKnownCameraLimit; --i) {
    const QString id = knownCameraOrder_[i];
    if (keep.contains(id)) continue;
    knownSystemCameras_.remove(id);
    knownCameraOrder_.removeAt(i);
    mapChanged = orderChanged = true;
  }
  if (mapChanged) {
    QJsonObject map;
    for (auto it = knownSystemCameras_.constBegin(); it != knownSystemCameras_.constEnd(); ++it)
      map.insert(it.key(), it.value());
    (void)writeSetting(defaults_, keys::systemCameras, map);
  }
  if (orderChanged) (void)writeSetting(defaults_, keys::systemCamerasOrder, knownCameraOrder_);
}

// Points the shipped scenes of a fresh install at the first connected camera. It waits until the
// clock is more than 3 past the launch, and since it is called from refreshCameras alone, the
// change comes with the first refresh after that.
void CameraList::firstInstallRebind(const std::vector<CameraDevice>& devices) {
  SceneList& scenes = switcher_.sceneList();
  if (!scenes.freshInstall_ || devices.empty() || !(MediaClock::now() - switcher_.launched_ > 3)) return;
  // A live action camera holds the change back. The fresh-install mark stays set, so a later
  // refresh tries again.
  for (const CameraInfo& card : cameras_)
    if (realDriverIDs_.contains(card.id) && card.status.isLive()) return;
  // Cleared before setScenes, so a call made while the scenes change would return at once, and
  // cleared even if no layer matched, so the step happens once.
  scenes.freshInstall_ = false;
  const CameraDevice& device = devices.front();
  std::vector<StudioScene> list = scenes.scenes();
  bool changed = false;
  for (StudioScene& scene : list) {
    // Only scenes the user has not touched since they were shipped, and only
    // the layers that still show the placeholder camera.
    auto shipped = std::find_if(scenes.shippedDefaults_.begin(), scenes.shippedDefaults_.end(),
                                [&](const StudioScene& s) { return s.id == scene.id; });
    // A scene the user added has no shipped counterpart and is skipped like an edited one.
    if (shipped == scenes.shippedDefaults_.end() || !sameAsShipped(scene, *shipped)) continue;
    for (Layer& layer : scene.layers) {
      auto* source = layer.kind.as<LayerKind::Source>();
      if (!source || source->id != QLatin1String("kamera")) continue;
      source->id = device.id;
      layer.name = device.name;
      changed = true;
    }
  }
  // The shipped copies are needed by the comparison above, so they can go only after the loop.
  scenes.shippedDefaults_.clear();
  if (changed) scenes.setScenes(std::move(list));
  logLine(QStringLiteral("[kamera] ilk kurulum: hazır sahneler ") + device.name + QStringLiteral(" kamerasını kullanıyor"));
}

// Brings cards, open devices and withheld pictures in line with the current state. The order
// matters: the rebind may change scenes, so the used and shown sets are computed after it, and the
// cards, the activation and the blocking all build on those sets.
void CameraList::refreshCameras() {
  const std::vector<CameraDevice> devices =
      provider_.devices(uiSnapshotOptions().contains(QStringLiteral("syscamself")));
  rememberSystemCameras(devices);
  firstInstallRebind(devices);
  usedSystemCameras_ = systemCamerasInUse();
  shownSystemCameras_ = systemCamerasShown();

  // Phones are left out, so opening the cameras page does not start them; a phone opens only when
  // something shows it.
  QSet<QString> pageSet;
  if (camerasPageVisible_)
    for (const CameraDevice& device : devices)
      if (device.kind != CameraDevice::Kind::phone) pageSet.insert(device.id);
  const bool denied = provider_.access() == CameraAccess::denied;

  // Cards of action cameras are kept as they are and stay in front; those of system cameras are
  // built anew each time.
  std::vector<CameraInfo> list;
  for (const CameraInfo& card : cameras_)
    if (!isSystemCamera(card.id)) list.push_back(card);
  QSet<QString> present;
  for (const CameraDevice& device : devices) {
    present.insert(device.id);
    CameraInfo card;
    card.id = device.id;
    card.name = device.name;
    switch (device.kind) {
      case CameraDevice::Kind::builtIn:
        card.model = localized("Bilgisayarın kamerası");
        card.link = CameraInfo::Link::builtIn;
        card.symbol = QStringLiteral("laptopcomputer");
        break;
      case CameraDevice::Kind::external:
        card.model = localized("Web kamerası");
        card.link = CameraInfo::Link::usb;
        card.symbol = QStringLiteral("web.camera.fill");
        break;
      case CameraDevice::Kind::phone:
        card.model = localized("Telefon kamerası");
        card.link = CameraInfo::Link::wifi;
        card.symbol = QStringLiteral("iphone");
        break;
      case CameraDevice::Kind::screen:
        card.model = localized("Ekranı (kabloyla)");
        card.link = CameraInfo::Link::usb;
        card.symbol = QStringLiteral("apps.iphone");
        break;
    }
    const CameraSourceStatus status = provider_.status(device.id);
    // The first matching case wins. Switched off comes before a fresh picture, so a camera still
    // delivering its last frames already reads as off, and a fresh picture comes before a denied
    // permission.
    if (camerasOff_ || offCameras_.contains(device.id)) {
      card.status = CameraInfo::Status::standby(localized("Kapalı"));
    } else if (status.fresh) {
      card.status = CameraInfo::Status::live();
      if (auto format = provider_.liveFormat(device.id)) {
        card.formatOptions = format->options;
        // A format without a usable width gives an empty detail instead of a label such as 0p.
        card.detail = format->width >= 1 ? cameraFormatLabel(format->width, format->height, format->fps) : QString();
      } else {
        // The frame rate is not known here; passing 0 makes the label end after the size, as in
        // 1080p.
        card.detail = cameraFormatLabel(std::floor(status.width), std::floor(status.height), 0);
      }
    } else if (denied) {
      card.status = CameraInfo::Status::standby(localized("Kamera izni gerekli"));
    } else if (!camerasAsleep_ && (shownSystemCameras_.contains(device.id) || pageSet.contains(device.id))) {
      // Matches the condition for the wanted list below, so a card says connecting just when its
      // device is being asked for.
      card.status = CameraInfo::Status::connecting();
    } else {
      card.status = CameraInfo::Status::standby(localized("Hazır"));
    }
    list.push_back(std::move(card));
  }

  // Remembered cameras that a scene uses but that are not connected get an offline card after the
  // connected ones. Two with the same name appear in the order of their ids.
  std::vector<std::pair<QString, QString>> known;
  for (auto it = knownSystemCameras_.constBegin(); it != knownSystemCameras_.constEnd(); ++it)
    known.emplace_back(it.key(), it.value());
  std::sort(known.begin(), known.end());  // a fixed order before the stable sort by name
  sortPairsByName(known);
  for (const auto& [id, name] : known) {
    if (!usedSystemCameras_.contains(id) || present.contains(id)) continue;
    CameraInfo card;
    card.id = id;
    card.name = name;
    card.model = localized("Bağlı değil");
    card.symbol = QStringLiteral("web.camera");
    card.status = CameraInfo::Status::offline();
    card.link = CameraInfo::Link::none;
    list.push_back(std::move(card));
  }
  setCameras(std::move(list));

  // Power, sleep and visibility meet here. The list is handed over even when empty, which is how
  // switching off or falling asleep reaches the provider.
  std::vector<CameraDevice> wanted;
  if (!camerasOff_ && !camerasAsleep_)
    for (const CameraDevice& device : devices)
      if (!offCameras_.contains(device.id) &&
          (shownSystemCameras_.contains(device.id) || pageSet.contains(device.id)))
        wanted.push_back(device);
  provider_.activate(wanted);

  // Sleep does not withhold pictures; being switched off does. With all cameras off, every card
  // counts, action cameras included, so this must come after setCameras has put the new list in
  // place.
  QSet<QString> blocked = offCameras_;
  if (camerasOff_) {
    blocked.clear();
    for (const CameraInfo& card : cameras_) blocked.insert(card.id);
  }
  // blocked_ starts without a value and so differs even from an empty set: the first refresh
  // always tells the frame store.
  if (blocked != blocked_) {
    blocked_ = blocked;
    frames_.setBlocked(blocked);
  }
}

// ---- Power

void CameraList::setCamerasOff(bool off) {
  if (off == camerasOff_) return;
  camerasOff_ = off;
  emit camerasOffChanged();
  (void)writeSetting(defaults_, keys::camerasOff, off);
  logLine(QStringLiteral("[kamera] kullanıcı kameraları ") + (off ? QStringLiteral("kapattı") : QStringLiteral("açtı")));
  // Switching off also ends a running sleep, because updateCameraSleep treats it as a reason to
  // stay awake. That call refreshes only when the sleep state changes, so the refresh below is
  // still needed.
  updateCameraSleep();
  refreshCameras();
}

// The flag tells whether the camera is to be on, the opposite of membership in offCameras_.
void CameraList::setCameraOff(const QString& id, bool on) {
  // Both sides are equal only when something has to change: on with the id in the set, or off with
  // the id absent.
  if (on != offCameras_.contains(id)) return;
  if (on)
    offCameras_.remove(id);
  else
    offCameras_.insert(id);
  emit offCamerasChanged();
  (void)writeSetting(defaults_, keys::camerasOffIDs, sortedList(offCameras_));
  logLine(QStringLiteral("[kamera] ") + id + (on ? QStringLiteral(" açıldı") : QStringLiteral(" kapatıldı")) +
          QStringLiteral(" (kullanıcı)"));
  // Only added action cameras have a driver and a lasting card to change; a system camera gets its
  // new state from the refresh below.
  if (addedCameras_.contains(id)) {
    if (on) {
      startDriver(id);
      // Until the driver reports, its card is the catalogue card again.
      for (const CameraInfo& card : CameraInfo::catalogue())
        if (card.id == id) {
          realCameraStates_.insert(id, card);
          std::vector<CameraInfo> list = cameras_;
          for (CameraInfo& shown : list)
            if (shown.id == id) shown = card;
          setCameras(std::move(list));
        }
    } else {
      stopDriver(id);
      showCameraOff(id);
    }
  }
  // Needed for action cameras too, since the refresh is what passes the changed withheld set to
  // the frame store.
  refreshCameras();
  switcher_.updateCompositor();
}

// Turning the setting off wakes sleeping cameras at once through updateCameraSleep; turning it on
// starts the idle wait from this moment.
void CameraList::setCamerasAutoSleep(bool value) {
  if (value == camerasAutoSleep_) return;
  camerasAutoSleep_ = value;
  emit camerasAutoSleepChanged();
  (void)writeSetting(defaults_, keys::camerasAutosleep, value);
  updateCameraSleep();
}

// Tells whether somebody may be looking at the picture. It is not const because it remembers the
// last logged viewer state, so that only changes are logged.
bool CameraList::pictureInUse() {
  if (services_.broadcastActive()) return true;
  if (services_.virtualCameraSending()) {
    const WatchState watched = services_.virtualCameraWatched();
    const QString text = watched == WatchState::yes ? QStringLiteral("var")
                         : watched == WatchState::no ? QStringLiteral("yok")
                                                     : QStringLiteral("bilinmiyor (var sayılır)");
    if (text != lastWatched_) {
      lastWatched_ = text;
      logLine(QStringLiteral("[vcam] izleyen: ") + text);
    }
    // An unknown viewer state counts as watched, so cameras are not put to sleep on a guess.
    if (watched != WatchState::no) return true;
  }
  // A thumbnail fetched remotely keeps the picture in use for kPhoneLook afterwards: one fetched
  // at 100 counts until just before 112.
  if (MediaClock::now() - services_.remoteLastThumb() < kPhoneLook) return true;
  return services_.studioWindowVisible();
}

// Has to be called repeatedly, since no timer is set here: the wait is measured between calls. Any
// use clears the start mark, so a short look makes the full delay begin again.
void CameraList::updateCameraSleep() {
  bool wanted = false;
  // A recording and the guests' return feeds need the camera pictures even
  // with nobody watching: letting the cameras sleep would record darkness.
  if (!camerasAutoSleep_ || camerasOff_ || pictureInUse() || services_.isRecording() || services_.guestReturnBusy()) {
    idleSince_.reset();
  } else {
    const double now = MediaClock::now();
    if (!idleSince_) idleSince_ = now;
    // With the default delay of 15 and the first idle call at 100, a call at 114 leaves the
    // cameras awake and one at 115 puts them to sleep.
    wanted = now - *idleSince_ >= sleepDelay();
  }
  if (wanted == camerasAsleep_) return;
  camerasAsleep_ = wanted;
  emit camerasAsleepChanged();
  logLine(wanted ? QStringLiteral("[kamera] görüntüyü kullanan yok: kameralar uyudu")
                 : QStringLiteral("[kamera] kameralar uyandı"));
  // The refresh does the actual opening and closing, because its wanted list depends on
  // camerasAsleep_.
  refreshCameras();
}

// Works like the camera sleep but with its own start mark and the shorter kIdleDelay, and without
// regard to the auto-sleep setting. The compositor can therefore go idle while the cameras still
// run.
void CameraList::updateDemand() {
  CompositorDemand next;
  // Sending alone is not enough: the demand is dropped once the virtual camera is known to have no
  // viewer, while an unknown state keeps it.
  next.vcam = services_.virtualCameraSending() && services_.virtualCameraWatched() != WatchState::no;
  if (pictureInUse() || services_.isRecording() || services_.guestReturnBusy()) {
    unusedSince_.reset();
    next.idle = false;
  } else {
    const double now = MediaClock::now();
    if (!unusedSince_) unusedSince_ = now;
    next.idle = now - *unusedSince_ >= kIdleDelay;
  }
  // The frame engine hears of changes only. The virtual camera part can change on its own, which
  // is why the log line below has a test of its own for idle.
  if (next == demand_) return;
  if (next.idle != demand_.idle)
    logLine(next.idle ? QStringLiteral("[birleştirici] görüntüyü kullanan yok: boşta (saniyede iki kare)")
                      : QStringLiteral("[birleştirici] görüntü kullanılıyor: tam hız"));
  demand_ = next;
  compositor_.setDemand(next);
}

}  // namespace pellavo
