#pragma once
// What the Bluetooth and network camera drivers hold alike: the report under
// its lock, the decoder of the pushed pictures, the USB webcam road that wins
// over them, the time of the newest picture, the peripheral they are linked
// to, and the gate that keeps callbacks handed to the hub or a listener out
// of a driver being stopped.

#include "sources/actioncams/DriverContract.h"
#include "sources/feeds/VideoDecoder.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QThread;

namespace pellavo {

class BLEHub;
class CameraBackend;
class CameraFormatNotices;
class Defaults;
class USBCameraSource;
struct CaptureDeviceInfo;

class DriverCore {
 public:
  using MatchesUSB = bool (*)(const CaptureDeviceInfo&);

  // Set before start(); called on the driver's, a listener's or the Bluetooth thread.
  std::function<void(const DriverReport&)> onReport;

  DriverReport currentReport() const;
  double lastFrame() const { return lastFrame_.load(); }
  // A capture device was plugged in or out (from the plug watch's thread).
  void usbChanged(const CaptureDeviceInfo& device, bool added);

 protected:
  // `tag` heads the driver's log lines ("[dji] ").
  DriverCore(QString id, FrameStore& store, QString tag, MatchesUSB matches);
  ~DriverCore();
  DriverCore(const DriverCore&) = delete;
  DriverCore& operator=(const DriverCore&) = delete;

  // The USB road, when the studio hands a camera backend; it opens at the
  // user's format choice kept in `formats` (none: the chooser's own pick).
  void openUsbRoad(CameraBackend* backend, CameraFormatNotices* notices, FrameStore& store, const Defaults* formats);
  double usbLastFrame() const;
  // The first decoded picture is logged once, with its size (and its codec when `withCodec`).
  void stampDecodedPictures(bool withCodec);
  // Sets the status, the detail and the link (unset: kept), logging a changed
  // detail; the report to hand on, none when `onlyChanges` and nothing changed.
  std::optional<DriverReport> setStatus(const CameraInfo::Status& status, const QString& detail,
                                        std::optional<CameraInfo::Link> link, bool onlyChanges);

  // `f(driver, args…)` while the gate is open; closeGate() waits for a call under way.
  template <class Self, class F>
  static auto gatedCall(Self* self, F f) {
    return [gate = self->gate_, self, f](auto&&... args) {
      std::lock_guard guard(gate->lock);
      if (gate->open) f(*self, std::forward<decltype(args)>(args)...);
    };
  }
  void openGate();
  void closeGate();
  // Takes the disconnect watch off `hub` and lets go of the linked peripheral.
  void releasePeripheral(BLEHub& hub);

  const QString id_;
  const QString tag_;
  const MatchesUSB matchesUSB_;
  VideoDecoder decoder_;
  std::shared_ptr<USBCameraSource> usb_;
  std::atomic<double> lastFrame_{0};
  std::atomic<bool> cancelled_{false};
  mutable std::recursive_mutex infoLock_;
  DriverReport info_;
  // The Bluetooth peripheral linked to, and the hub's disconnect watch.
  mutable std::mutex deviceLock_;
  std::optional<QString> device_;
  int disconnectToken_ = 0;
  QThread* thread_ = nullptr;

 private:
  struct Gate {
    std::mutex lock;
    bool open = true;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace pellavo
