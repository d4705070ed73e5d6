/*
 * Keeps the shared state of a camera driver consistent while several threads touch it. Decoded
 * pictures stamp lastFrame_, status changes go through setStatus() under infoLock_, and plug
 * events are passed to the USB road if one was opened. The gate decides whether callbacks still
 * reach the driver.
 */
#include "sources/actioncams/DriverCore.h"

#include "platform/MediaClock.h"
#include "sources/ble/BLEHub.h"
#include "sources/cameras/CameraFormat.h"
#include "sources/cameras/USBCameraSource.h"
#include "support/LogLine.h"

namespace pellavo {

// `id` has been moved from by the time the decoder is built, so it takes id_, which is declared
// earlier and therefore ready.
DriverCore::DriverCore(QString id, FrameStore& store, QString tag, MatchesUSB matches)
    : id_(std::move(id)), tag_(std::move(tag)), matchesUSB_(matches), decoder_(id_, store) {
  info_.status = CameraInfo::Status::offline();
}

DriverCore::~DriverCore() = default;

void DriverCore::openUsbRoad(CameraBackend* backend, CameraFormatNotices* notices, FrameStore& store,
                             const Defaults* formats) {
  if (!backend) return;
  USBCameraSource::SavedChoice saved;
  // The lambda keeps the bare pointer, so `formats` must outlive usb_.
  if (formats) saved = [formats](const QString& id) { return CameraFormat::preference(id, *formats); };
  usb_ = USBCameraSource::create(id_, *backend, *notices, matchesUSB_, store, {}, std::move(saved));
}

DriverReport DriverCore::currentReport() const {
  std::lock_guard guard(infoLock_);
  return info_;
}

void DriverCore::usbChanged(const CaptureDeviceInfo& device, bool added) {
  if (!usb_) return;
  if (added) usb_->deviceAdded();
  else usb_->deviceRemoved(device.uid, matchesUSB_(device));
}

// Without a USB road this is 0, which picturesArriving() takes as no pictures.
double DriverCore::usbLastFrame() const { return usb_ ? usb_->latest().time : 0; }

void DriverCore::stampDecodedPictures(bool withCodec) {
  decoder_.onFrame = [this, withCodec] {
    const VideoDecoder::Size size = decoder_.size();
    QString what = QString::number(size.width) + QStringLiteral("×") + QString::number(size.height);
    if (withCodec) what += QLatin1Char(' ') + feedCodecName(decoder_.codec());
    stampPicture(lastFrame_, MediaClock::now(), tag_ + QStringLiteral("ilk kare: "), what);
  };
}

std::optional<DriverReport> DriverCore::setStatus(const CameraInfo::Status& status, const QString& detail,
                                                  std::optional<CameraInfo::Link> link, bool onlyChanges) {
  std::lock_guard guard(infoLock_);
  // Logging depends on the detail alone, so a status change with the same detail writes no line
  // but still yields a report. An unset link is left out of the comparison below.
  if (detail != info_.detail) logLine(tag_ + statusName(status) + QStringLiteral(" · ") + detail);
  if (onlyChanges && status == info_.status && detail == info_.detail && (!link || *link == info_.link))
    return std::nullopt;
  info_.status = status;
  if (link) info_.link = *link;
  info_.detail = detail;
  return info_;
}

void DriverCore::openGate() {
  std::lock_guard guard(gate_->lock);
  gate_->open = true;
}

// A gated call holds this lock while it runs, so closing waits for it. Closing from inside a gated
// callback would therefore deadlock.
void DriverCore::closeGate() {
  std::lock_guard guard(gate_->lock);
  gate_->open = false;
}

// The watch goes first, so the driver's handler is already off when the disconnect is requested.
// The peripheral is copied out so that deviceLock_ is not held during the hub call.
void DriverCore::releasePeripheral(BLEHub& hub) {
  hub.removeDisconnectHandler(disconnectToken_);
  std::optional<QString> device;
  {
    std::lock_guard guard(deviceLock_);
    device = device_;
  }
  if (device) hub.disconnect(*device);
}

}  // namespace pellavo
