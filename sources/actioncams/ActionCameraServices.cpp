#include "sources/actioncams/ActionCameraServices.h"

namespace pellavo {

ActionCameraServices::ActionCameraServices(std::function<Sink(const QString&)> sinkFor, QString stateFolder,
                                           GoProDriver::Options goProOptions, uint16_t goProPort)
    : sinkFor_(std::move(sinkFor)), stateFolder_(std::move(stateFolder)), goProOptions_(std::move(goProOptions)),
      goProPort_(goProPort) {}

ActionCameraServices::~ActionCameraServices() = default;

QString ActionCameraServices::folder() const { return stateFolder_.isEmpty() ? cameraStateFolder() : stateFolder_; }

void ActionCameraServices::startDriver(const QString& kind) {
  if (kind != QLatin1String("gopro") || goPro_) return;
  goPro_ = std::make_unique<GoProDriver>(QStringLiteral("gopro"), readGoProCredentials(folder()), goProPort_, goProOptions_);
  if (sinkFor_) goPro_->onReport = sinkFor_(kind);
  goPro_->start();
}

void ActionCameraServices::stopDriver(const QString& kind) {
  if (kind != QLatin1String("gopro") || !goPro_) return;
  goPro_->stop();
  goPro_.reset();
}

bool ActionCameraServices::goProCredentialsStored() const { return readGoProCredentials(folder()).has_value(); }

bool ActionCameraServices::running(const QString& kind) const { return kind == QLatin1String("gopro") && goPro_; }

}  // namespace pellavo
