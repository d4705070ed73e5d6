/*
 * Lists the cameras the backend reports and keeps one running source for each wanted one.
 * devices() answers from a short-lived cache, sync() starts and stops sources to match a list, and
 * plug events drop the cache, inform the sources and then the owner. Two locks divide the state:
 * lock_ for the running sources and cacheLock_ for the last list; they are not held together. The
 * public callbacks must be set before sync() or startWatching() makes use of them.
 */
#include "sources/cameras/SystemCameras.h"

#include "platform/MediaClock.h"
#include "sources/cameras/USBCameraSource.h"
#include "support/LogLine.h"

#include <algorithm>
#include <set>

namespace pellavo {

SystemCameras::SystemCameras(CameraBackend& backend, CameraFormatNotices& notices, FrameStore& store)
    : backend_(backend), notices_(notices), store_(store) {}

SystemCameras::~SystemCameras() {
  // stop() closes each device before it returns, so the backend is no longer in use by these
  // sources when the registry is gone.
  std::lock_guard guard(lock_);
  for (auto& [id, source] : sources_) source->stop();
}

bool SystemCameras::isOwnVirtualCamera(const CaptureDeviceInfo& d) {
  return d.name.startsWith(QStringLiteral("Pellavo")) || d.maker == QStringLiteral("Pellavo");
}

bool SystemCameras::isActionCameraWebcam(const CaptureDeviceInfo& d) {
  const QString text = (d.name + " " + d.maker + " " + d.model).toLower();
  // The three texts are joined and lowered, so one word anywhere is enough: a model "ILCE-7M4" is
  // caught by "ilce".
  for (const char* word : {"sony", "ilce", "dji", "osmo", "pocket", "insta360", "go ultra"})
    if (text.contains(QLatin1String(word))) return true;
  return false;
}

std::vector<SystemCameras::Device> SystemCameras::scan(bool includeOwn) {
  ++scans_;
  std::vector<Device> list;
  for (const CaptureDeviceInfo& d : backend_.scan()) {
    if (!includeOwn && isOwnVirtualCamera(d)) continue;
    if (isActionCameraWebcam(d)) continue;
    list.push_back({"av:" + d.uid, d.uid, d.name, d.builtIn ? Device::Kind::builtIn : Device::Kind::external});
  }
  // Built-in cameras come first, then names in order; the stable sort keeps cameras of the same
  // name in the backend's order.
  std::stable_sort(list.begin(), list.end(), [](const Device& a, const Device& b) {
    const bool ab = a.kind == Device::Kind::builtIn, bb = b.kind == Device::Kind::builtIn;
    if (ab != bb) return ab;
    return a.name < b.name;
  });
  return list;
}

std::vector<SystemCameras::Device> SystemCameras::devices(bool includeOwn) {
  {
    std::lock_guard guard(cacheLock_);
    // The cache holds a single list, so asking with the other includeOwn value scans again and
    // replaces it.
    if (cache_.list && cache_.includeOwn == includeOwn && MediaClock::now() - cache_.time < kCacheSeconds)
      return *cache_.list;
  }
  // The time is taken before the scan, so the list's age includes the scan itself. The scan runs
  // without cacheLock_, so a slow one does not hold up invalidate().
  const double time = MediaClock::now();
  std::vector<Device> list = scan(includeOwn);
  std::lock_guard guard(cacheLock_);
  cache_ = {includeOwn, time, list};
  return list;
}

void SystemCameras::invalidate() {
  std::lock_guard guard(cacheLock_);
  cache_ = {};
}

void SystemCameras::startWatching() {
  backend_.watch([this](const CaptureDeviceInfo& device, bool added) {
    // Dropped first, so that a listener calling devices() from onChange gets a new scan.
    invalidate();
    {
      std::lock_guard guard(lock_);
      for (auto& [id, source] : sources_) {
        if (added) source->deviceAdded();
        else source->deviceRemoved(device.uid, "av:" + device.uid == id);
      }
    }
    // Called after lock_ is released, so the listener may call status() or sync() without blocking
    // itself.
    if (onChange) onChange();
  });
}

void SystemCameras::sync(const std::vector<Device>& devices) {
  std::lock_guard guard(lock_);
  std::set<QString> wanted;
  for (const Device& d : devices) wanted.insert(d.id);
  // Unwanted sources are stopped before new ones start, so a device is released before another
  // source could want it.
  for (auto it = sources_.begin(); it != sources_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    it->second->stop();
    logLine(QStringLiteral("[kamera] kapatıldı (artık kullanılmıyor): ") + it->first);
    it = sources_.erase(it);
  }
  for (const Device& d : devices) {
    // Skips cameras already running, which go on undisturbed, and a second entry with the same id.
    if (sources_.count(d.id)) continue;
    const QString uid = d.uid;
    auto source = USBCameraSource::create(
        d.id, backend_, notices_, [uid](const CaptureDeviceInfo& i) { return i.uid == uid; }, store_, outputFps, savedChoice);
    source->setSound(sound);
    sources_[d.id] = source;
    source->start();
  }
}

void SystemCameras::outputRateChanged() {
  std::lock_guard guard(lock_);
  for (auto& [id, source] : sources_) source->reopen();
}

SystemCameras::Status SystemCameras::status(const QString& id) {
  std::lock_guard guard(lock_);
  const auto found = sources_.find(id);
  if (found == sources_.end()) return {};
  const auto latest = found->second->latest();
  // A picture 0.4 s old counts as fresh, one 1.0 s old does not. The time is 0 while the camera is
  // closed, which also means not fresh.
  return {true, latest.time > 0 && MediaClock::now() - latest.time < 1.0, latest.width, latest.height};
}

}  // namespace pellavo
