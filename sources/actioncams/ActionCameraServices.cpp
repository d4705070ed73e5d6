/*
 * Builds action-camera drivers on demand by their kind and tears them down again. Each start
 * copies the prepared options, fills in the shared hub, USB backend, frame store and settings as
 * far as that driver takes them, and connects its reports to the caller's sink before the driver
 * runs. A hub and a USB backend are created only if none was handed in. Plug events from the
 * services' own backend go to the drivers under a lock, which also covers the moments when those
 * drivers are created or destroyed.
 */
#include "sources/actioncams/ActionCameraServices.h"

#include "sources/ble/BLEHub.h"
#include "sources/ble/QtBleBackend.h"
#include "sources/cameras/V4L2Backend.h"

#include <QDir>
#include <QFile>

namespace pellavo {

ActionCameraServices::ActionCameraServices(CameraFormatNotices& formatNotices, FrameStore& frames, Defaults& settings,
                                           std::function<Sink(const QString&)> sinkFor, QString stateFolder,
                                           GoProDriver::Options goProOptions, uint16_t goProPort)
    : formatNotices_(formatNotices),
      frames_(frames),
      settings_(settings),
      sinkFor_(std::move(sinkFor)), stateFolder_(std::move(stateFolder)), goProOptions_(std::move(goProOptions)),
      goProPort_(goProPort) {}

ActionCameraServices::~ActionCameraServices() {
  // The drivers hold the hub's handlers and the USB sources; they go first.
  goPro_.reset();
  {
    std::lock_guard guard(driversLock_);
    dji_.reset();
    sony_.reset();
    insta_.reset();
  }
  // By declaration order the backend would be destroyed after the mutex, hence the explicit reset.
  ownUsb_.reset();  // ends the plug watch while the lock it takes still exists
}

// A backend that was handed in wins and gets no watch here; only the services' own one reports to
// usbChanged().
CameraBackend* ActionCameraServices::usbCameras() {
  if (usb_) return usb_;
  if (!ownUsb_) {
    ownUsb_ = std::make_unique<V4L2Backend>();
    ownUsb_->watch([this](const CaptureDeviceInfo& device, bool added) { usbChanged(device, added); });
  }
  return ownUsb_.get();
}

// The lock keeps a driver from being destroyed in the middle of a plug event. The GoPro driver
// takes no part in this, so it is handled without the lock.
void ActionCameraServices::usbChanged(const CaptureDeviceInfo& device, bool added) {
  std::lock_guard guard(driversLock_);
  if (dji_) dji_->usbChanged(device, added);
  if (sony_) sony_->usbChanged(device, added);
  if (insta_) insta_->usbChanged(device, added);
}

QString ActionCameraServices::folder() const { return stateFolder_.isEmpty() ? cameraStateFolder() : stateFolder_; }

// The driver gets a plain pointer to the result. The own hub is declared before the drivers and so
// outlives them.
BLEHub& ActionCameraServices::hub() {
  if (djiOptions_.hub) return *djiOptions_.hub;
  if (!ownHub_) ownHub_ = std::make_unique<BLEHub>(std::make_unique<QtBleBackend>());
  return *ownHub_;
}

// Does nothing for an unknown kind, for one that already runs, or for "pocket" while the ingest
// has no registerSink; running() tells whether a driver exists.
void ActionCameraServices::startDriver(const QString& kind) {
  if (kind == QLatin1String("gopro") && !goPro_) {
    GoProDriver::Options options = goProOptions_;
    options.store = &frames_;
    // The credentials are read at each start, so newly stored ones count after a stop and a start.
    goPro_ = std::make_unique<GoProDriver>(QStringLiteral("gopro"), readGoProCredentials(folder()), goProPort_, options);
    if (sinkFor_) goPro_->onReport = sinkFor_(kind);
    goPro_->start();
  } else if (kind == QLatin1String("pocket") && !dji_ && djiOptions_.ingest.registerSink) {
    DJIDriver::Options options = djiOptions_;
    options.hub = &hub();
    // Called before the lock is taken: the mutex isn't recursive, and a watch that reported at
    // once on this thread would lock it twice.
    options.usbBackend = usbCameras();
    options.usbNotices = &formatNotices_;
    options.store = &frames_;
    options.settings = &settings_;
    std::lock_guard guard(driversLock_);
    dji_ = std::make_unique<DJIDriver>(QStringLiteral("pocket"), std::move(options));
    if (sinkFor_) dji_->onReport = sinkFor_(kind);
    dji_->start();
  } else if (kind == QLatin1String("sony") && !sony_) {
    SonyDriver::Options options = sonyOptions_;
    options.hub = &hub();
    options.usbBackend = usbCameras();
    options.usbNotices = &formatNotices_;
    options.store = &frames_;
    options.formats = &settings_;
    std::lock_guard guard(driversLock_);
    sony_ = std::make_unique<SonyDriver>(QStringLiteral("sony"), options);
    if (sinkFor_) sony_->onReport = sinkFor_(kind);
    sony_->start();
  } else if (kind == QLatin1String("insta") && !insta_) {
    InstaDriver::Options options;
    options.hub = &hub();
    options.usbBackend = usbCameras();
    options.usbNotices = &formatNotices_;
    options.store = &frames_;
    options.settings = &settings_;
    options.stateFolder = folder();
    std::lock_guard guard(driversLock_);
    insta_ = std::make_unique<InstaDriver>(QStringLiteral("insta"), options);
    if (sinkFor_) insta_->onReport = sinkFor_(kind);
    insta_->start();
  }
}

// The pointers are tested outside the lock, which guards only against the plug watch. Starting,
// stopping and asking must therefore come from one thread.
void ActionCameraServices::stopDriver(const QString& kind) {
  if (kind == QLatin1String("gopro") && goPro_) {
    goPro_->stop();
    goPro_.reset();
  } else if (kind == QLatin1String("pocket") && dji_) {
    // Held through stop() and reset(): a plug event meanwhile waits and then finds no driver.
    std::lock_guard guard(driversLock_);
    dji_->stop();
    dji_.reset();
  } else if (kind == QLatin1String("sony") && sony_) {
    std::lock_guard guard(driversLock_);
    sony_->stop();
    sony_.reset();
  } else if (kind == QLatin1String("insta") && insta_) {
    std::lock_guard guard(driversLock_);
    insta_->stop();
    insta_.reset();
  }
}

bool ActionCameraServices::goProCredentialsStored() const { return readGoProCredentials(folder()).has_value(); }

bool ActionCameraServices::running(const QString& kind) const {
  if (kind == QLatin1String("gopro")) return goPro_ != nullptr;
  if (kind == QLatin1String("pocket")) return dji_ != nullptr;
  if (kind == QLatin1String("sony")) return sony_ != nullptr;
  if (kind == QLatin1String("insta")) return insta_ != nullptr;
  return false;
}

// The DJI driver isn't given the name and password; the kick makes its loop try again at once and
// look up the network itself.
int ActionCameraServices::giveWiFi(const QString& kind, const QString& name, const QString& password) {
  if (kind == QLatin1String("pocket") && dji_) {
    dji_->kick();
    return 1;
  }
  if (kind == QLatin1String("insta") && insta_) {
    insta_->giveNetwork(name, password);
    return 1;
  }
  return 0;
}

bool ActionCameraServices::instaStateStored() const { return QFile::exists(QDir(folder()).filePath(QStringLiteral("insta.json"))); }

}  // namespace pellavo
