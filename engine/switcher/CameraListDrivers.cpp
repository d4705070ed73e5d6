// Action cameras the user adds, their drivers' reports and Wi-Fi, and the
// simulated cameras that stand in for them.

#include "engine/switcher/CameraList.h"

#include "engine/switcher/Switcher.h"

#include "platform/MainThread.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>

#include <algorithm>

namespace pellavo {

namespace {

// System cameras carry the "av:" prefix on their id, while cameras the user adds use their
// catalogue kind as the id. addCamera and simulateCamera tell the two apart by this prefix alone.
bool isSystemCamera(const QString& id) { return id.startsWith(QLatin1String("av:")); }

// Returns a copy of the catalogue's card, or nothing for an unknown kind, which addCamera takes as
// a reason to refuse.
std::optional<CameraInfo> catalogueCard(const QString& kind) {
  for (const CameraInfo& card : CameraInfo::catalogue())
    if (card.id == kind) return card;
  return std::nullopt;
}

// A fixed hue for each kind keeps the test patterns distinguishable; a kind without its own entry
// gets 0.5.
double patternHue(const QString& id) {
  if (id == QLatin1String("gopro")) return 0.57;
  if (id == QLatin1String("pocket")) return 0.06;
  if (id == QLatin1String("insta")) return 0.77;
  if (id == QLatin1String("sony")) return 0.39;
  return 0.5;
}

}  // namespace

QStringList CameraList::addableCameras() {
  QStringList ids;
  for (const CameraInfo& card : CameraInfo::catalogue()) ids.push_back(card.id);
  return ids;
}

// Works on a copy and publishes it through setCameras. An id that is not listed leaves the entries
// as they were.
void CameraList::replaceCamera(const CameraInfo& card) {
  std::vector<CameraInfo> list = cameras_;
  for (CameraInfo& shown : list)
    if (shown.id == card.id) shown = card;
  setCameras(std::move(list));
}

// May be called for a camera that has no pattern: the service is told to stop only when the id was
// really in testSources_.
void CameraList::dropTestSource(const QString& id) {
  patternPeriods_.remove(id);
  if (testSources_.remove(id)) services_.stopTestPattern(id);
}

// The kind must be in the catalogue and not yet added. The card is listed before the driver
// starts, because applyDriverReport drops reports for a kind it cannot find in cameras_.
void CameraList::addCamera(const QString& kind) {
  const std::optional<CameraInfo> card = catalogueCard(kind);
  if (addedCameras_.contains(kind) || !card) return;
  addedCameras_.push_back(kind);
  (void)writeSetting(defaults_, keys::camerasAdded, addedCameras_);
  emit addedCamerasChanged();
  std::vector<CameraInfo> list = cameras_;
  // Added cameras stay ahead of the system's: adding insta to [gopro, av:x] gives [gopro, insta,
  // av:x]. With no system camera the card goes to the end.
  auto firstSystem = std::find_if(list.begin(), list.end(), [](const CameraInfo& c) { return isSystemCamera(c.id); });
  list.insert(firstSystem, *card);
  setCameras(std::move(list));
  realCameraStates_.insert(kind, *card);
  startDriver(kind);
  switcher_.updateCompositor();
  logLine(QStringLiteral("[kamera] eklendi: ") + kind);
}

// Undoes addCamera, stopping the driver before its state and pattern go. A report still queued for
// the main thread then finds no card and is dropped.
void CameraList::removeCamera(const QString& kind) {
  if (!addedCameras_.contains(kind)) return;
  addedCameras_.removeAll(kind);
  (void)writeSetting(defaults_, keys::camerasAdded, addedCameras_);
  emit addedCamerasChanged();
  stopDriver(kind);
  realCameraStates_.remove(kind);
  dropTestSource(kind);
  std::vector<CameraInfo> list = cameras_;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const CameraInfo& c) { return c.id == kind; }), list.end());
  setCameras(std::move(list));
  switcher_.updateCompositor();
  logLine(QStringLiteral("[kamera] kaldırıldı: ") + kind);
}

void CameraList::sendWiFi(const QString& name, const QString& password, const QString& camera) {
  services_.saveWiFiNetwork(name, password);
  // Counts the drivers that accepted the network; the network itself has been saved above whatever
  // the count.
  const int taken = services_.giveDriversWiFi(camera, name, password);
  // The Insta360 rejoins this network after a restart only when a driver took it.
  if (camera == QLatin1String("insta") && taken > 0) (void)writeSetting(defaults_, keys::instaNetwork, name);
  logLine(QStringLiteral("[kamera] ") + camera + QStringLiteral(": Wi-Fi ağı gönderiliyor (") + name + QLatin1Char(')'));
}

// Turns a driver's report into the camera's real card, then decides whether that card or a
// simulated one is shown.
void CameraList::applyDriverReport(const DriverReport& report, const QString& kind) {
  if (offCameras_.contains(kind)) return;
  auto current = std::find_if(cameras_.begin(), cameras_.end(), [&](const CameraInfo& c) { return c.id == kind; });
  if (current == cameras_.end()) return;
  // Identity comes from the last real card. The rest is built anew from the report, so a simulated
  // battery or status on the shown card cannot leak into the real state.
  const CameraInfo base = realCameraStates_.value(kind, *current);
  CameraInfo card;
  card.id = base.id;
  card.name = base.name;
  card.model = base.model;
  card.symbol = base.symbol;
  card.status = report.status;
  card.link = report.link;
  card.detail = report.detail;
  card.needsNetwork = report.needsNetwork;
  card.battery = report.battery;
  card.charging = report.charging;
  card.temperature = report.temperature;
  card.overheating = report.overheating;
  card.recordMinutes = report.recordMinutes;
  card.storageNote = report.storageNote;
  card.freeGB = report.freeGB;
  card.podBattery = report.podBattery;
  card.podCharging = report.podCharging;
  card.heat = report.heat;
  card.isSimulated = false;
  if (report.status.isLive())
    if (auto format = provider_.liveFormat(kind)) card.formatOptions = format->options;
  // Stored before simulateCamera runs, since that method reads the real state from here.
  realCameraStates_.insert(kind, card);
  if (!report.status.isLive() && simulationMode_) {
    simulateCamera(kind);
    return;
  }
  // A live camera takes its id back from the test pattern before its card is shown.
  if (report.status.isLive()) dropTestSource(kind);
  replaceCamera(card);
}

// The sink may be called off the main thread, so the report is copied and handed over. The alive
// check sits inside the inner call because the list may be destroyed while that call waits.
std::function<void(const DriverReport&)> CameraList::reportSink(const QString& kind) {
  std::weak_ptr<int> alive = alive_;
  return [this, alive, kind](const DriverReport& report) {
    onMain([this, alive, kind, report] {
      if (alive.lock()) applyDriverReport(report, kind);
    });
  };
}

// Runs through the cameras even when the mode is unchanged, which brings cards and patterns back
// in line with it; only the signal and the log line depend on a change.
void CameraList::setSimulationMode(bool on) {
  const bool changed = on != simulationMode_;
  simulationMode_ = on;
  if (changed) emit simulationModeChanged();
  // The ids are copied first because simulateCamera replaces cameras_, which would invalidate a
  // loop running over it.
  QStringList ids;
  for (const CameraInfo& card : cameras_) ids.push_back(card.id);
  for (const QString& id : ids) simulateCamera(id);
  switcher_.updateCompositor();
  if (changed)
    logLine(QStringLiteral("[kamera] simülasyon %1: %2 test deseni")
                .arg(on ? QStringLiteral("açık") : QStringLiteral("kapalı"))
                .arg(testSources_.size()));
}

// Settles one added camera on its simulated or its real card, according to the mode and its last
// real state. Calling it again is harmless to a running pattern, which is started once.
void CameraList::simulateCamera(const QString& id) {
  if (isSystemCamera(id) || offCameras_.contains(id)) return;
  auto at = std::find_if(cameras_.begin(), cameras_.end(), [&](const CameraInfo& c) { return c.id == id; });
  if (at == cameras_.end()) return;
  const auto i = static_cast<size_t>(at - cameras_.begin());
  const CameraInfo real = realCameraStates_.value(id, *at);
  if (simulationMode_ && !real.status.isLive()) {
    if (!testSources_.contains(id)) {
      testSources_.insert(id);
      services_.startTestPattern(id, real.name, localized("%@ · SİMÜLASYON", real.model.toUpper()), patternHue(id));
    }
    // Only this copy is dressed up; realCameraStates_ keeps the true card, which is what comes
    // back when simulation ends.
    CameraInfo shown = real;
    shown.status = CameraInfo::Status::live();
    shown.link = id == QLatin1String("gopro") ? CameraInfo::Link::usb : CameraInfo::Link::wifi;
    shown.detail = localized("Simülasyon · 720p30");
    static constexpr int kBatteries[] = {92, 78, 86, 64};
    // A battery level the driver reported stays. Otherwise the place in the list picks one: the
    // third card (i = 2) gets 86, the fifth (i = 4) wraps round to 92.
    if (!shown.battery) shown.battery = kBatteries[i % 4];
    shown.isSimulated = true;
    std::vector<CameraInfo> list = cameras_;
    list[i] = shown;
    setCameras(std::move(list));
    return;
  }
  // With simulation off no pattern may keep drawing, driver or not.
  if (realDriverIDs_.contains(id) || !simulationMode_) dropTestSource(id);
  // Reached when simulation is off or the camera is really live, so the real card goes back in its
  // place.
  std::vector<CameraInfo> list = cameras_;
  list[i] = real;
  setCameras(std::move(list));
}

}  // namespace pellavo
