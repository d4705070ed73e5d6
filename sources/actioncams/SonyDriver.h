#pragma once
// Connects one Sony Alpha or FX camera: its pictures come as a transport
// stream the camera pushes over SRT to the studio's listener, or over USB
// when it is plugged in as a webcam (USB wins). Beside them a Bluetooth LE
// link reads battery and card. Once a second the driver decides what the
// camera is doing and reports it; the loop runs on "driver.<id>".

#include "sources/actioncams/DriverContract.h"
#include "sources/feeds/TSDemuxer.h"
#include "sources/feeds/VideoDecoder.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace pellavo {

class BLEHub;
class CameraBackend;
class CameraFormatNotices;
class SRTServer;
class USBCameraSource;
struct BleSeen;
struct CaptureDeviceInfo;

class SonyDriver {
 public:
  static constexpr uint16_t kSrtPort = 7001;
  static inline const QString kBattery = QStringLiteral("CC10");
  static inline const QString kCard = QStringLiteral("CC0F");
  static inline const QString kCommand = QStringLiteral("CC02");

  struct Options {
    BLEHub* hub = nullptr;           // none: no Bluetooth link
    CameraBackend* usbBackend = nullptr;  // none: no USB road
    CameraFormatNotices* usbNotices = nullptr;  // what the USB road hears of format choices; with usbBackend
    FrameStore* store = nullptr;
    uint16_t srtPort = kSrtPort;     // 0: a free one (tests)
  };

  SonyDriver(QString id, Options options);
  ~SonyDriver();
  SonyDriver(const SonyDriver&) = delete;
  SonyDriver& operator=(const SonyDriver&) = delete;

  // Set before start(); called on the driver's, the SRT or the Bluetooth thread.
  std::function<void(const DriverReport&)> onReport;

  void start();
  // A capture device was plugged in or out (from the plug watch's thread).
  void usbChanged(const CaptureDeviceInfo& device, bool added);
  // Ends the loop, stops the SRT listener and the USB road and lets go of the
  // Bluetooth link. The camera is not told.
  void stop();

  uint16_t srtPort() const;
  double lastFrame() const { return lastFrame_.load(); }
  bool bleConnected() const { return bleConnected_.load(); }
  DriverReport currentReport() const;

  // Report and the values the camera sends; public for the tables of the tests.
  void report(const CameraInfo::Status& status, const QString& detail, CameraInfo::Link link);
  void parseBattery(const QByteArray& value);
  void parseStorage(const QByteArray& value);
  void lostLink(const QString& peripheral);

  static std::optional<QString> findCamera(const QHash<QString, BleSeen>& seen, const QDateTime& now);
  static bool matchesUSB(const CaptureDeviceInfo& device);

 private:
  struct Loop;
  void sendReport();
  double usbLastFrame() const;

  const QString id_;
  const Options options_;
  VideoDecoder decoder_;
  TSDemuxer demux_;
  std::unique_ptr<SRTServer> srt_;
  std::shared_ptr<USBCameraSource> usb_;

  std::atomic<double> lastFrame_{0};
  std::atomic<bool> srtConnected_{false};
  std::atomic<bool> bleConnected_{false};
  std::atomic<bool> cancelled_{false};
  mutable std::recursive_mutex infoLock_;
  DriverReport info_;
  mutable std::mutex deviceLock_;
  std::optional<QString> device_;
  int disconnectToken_ = 0;
  QThread* thread_ = nullptr;

  struct Gate {
    std::mutex lock;
    bool open = true;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  template <class F>
  auto gated(F f) {
    return [gate = gate_, self = this, f](auto&&... args) {
      std::lock_guard guard(gate->lock);
      if (gate->open) f(*self, std::forward<decltype(args)>(args)...);
    };
  }
};

}  // namespace pellavo
