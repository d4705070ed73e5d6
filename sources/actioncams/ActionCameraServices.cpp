#include "sources/actioncams/ActionCameraServices.h"

#include "sources/ble/BLEHub.h"
#include "sources/ble/NoBluetooth.h"

namespace pellavo {

ActionCameraServices::ActionCameraServices(std::function<Sink(const QString&)> sinkFor, QString stateFolder,
                                           GoProDriver::Options goProOptions, uint16_t goProPort)
    : sinkFor_(std::move(sinkFor)), stateFolder_(std::move(stateFolder)), goProOptions_(std::move(goProOptions)),
      goProPort_(goProPort) {}

ActionCameraServices::~ActionCameraServices() {
  // The drivers hold the hub's handlers; they go first.
  goPro_.reset();
  dji_.reset();
}

QString ActionCameraServices::folder() const { return stateFolder_.isEmpty() ? cameraStateFolder() : stateFolder_; }

BLEHub& ActionCameraServices::hub() {
  if (djiOptions_.hub) return *djiOptions_.hub;
  if (!ownHub_) ownHub_ = std::make_unique<BLEHub>(std::make_unique<NoBluetooth>());
  return *ownHub_;
}

void ActionCameraServices::startDriver(const QString& kind) {
  if (kind == QLatin1String("gopro") && !goPro_) {
    goPro_ = std::make_unique<GoProDriver>(QStringLiteral("gopro"), readGoProCredentials(folder()), goProPort_, goProOptions_);
    if (sinkFor_) goPro_->onReport = sinkFor_(kind);
    goPro_->start();
  } else if (kind == QLatin1String("pocket") && !dji_ && djiOptions_.ingest.registerSink) {
    DJIDriver::Options options = djiOptions_;
    options.hub = &hub();
    dji_ = std::make_unique<DJIDriver>(QStringLiteral("pocket"), std::move(options));
    if (sinkFor_) dji_->onReport = sinkFor_(kind);
    dji_->start();
  }
}

void ActionCameraServices::stopDriver(const QString& kind) {
  if (kind == QLatin1String("gopro") && goPro_) {
    goPro_->stop();
    goPro_.reset();
  } else if (kind == QLatin1String("pocket") && dji_) {
    dji_->stop();
    dji_.reset();
  }
}

bool ActionCameraServices::goProCredentialsStored() const { return readGoProCredentials(folder()).has_value(); }

bool ActionCameraServices::running(const QString& kind) const {
  if (kind == QLatin1String("gopro")) return goPro_ != nullptr;
  if (kind == QLatin1String("pocket")) return dji_ != nullptr;
  return false;
}

int ActionCameraServices::giveWiFi(const QString& kind) {
  if (kind == QLatin1String("pocket") && dji_) {
    dji_->kick();
    return 1;
  }
  return 0;
}

}  // namespace pellavo
