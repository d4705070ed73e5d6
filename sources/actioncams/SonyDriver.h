#pragma once
// Connects one Sony Alpha or FX camera: its pictures come as a transport
// stream the camera pushes over SRT to the studio's listener, or over USB
// when it is plugged in as a webcam (USB wins). Beside them a Bluetooth LE
// link reads battery and card. Once a second the driver decides what the
// camera is doing and reports it; the loop runs on "driver.<id>".

#include "sources/actioncams/DriverCore.h"
#include "sources/feeds/TSDemuxer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>

namespace pellavo {

class SRTServer;
struct BleSeen;

class SonyDriver : public DriverCore {
 public:
  static constexpr uint16_t kSrtPort = 7001;
  static inline const QString kBattery = QStringLiteral("CC10");
  static inline const QString kCard = QStringLiteral("CC0F");
  static inline const QString kCommand = QStringLiteral("CC02");

  struct Options {
    BLEHub* hub = nullptr;           // none: no Bluetooth link
    CameraBackend* usbBackend = nullptr;  // none: no USB road
    CameraFormatNotices* usbNotices = nullptr;  // what the USB road hears of format choices; with usbBackend
    FrameStore* store = nullptr;  // where the pictures go; required
    const Defaults* formats = nullptr;  // the USB road's format choice; none: the chooser's own pick
    uint16_t srtPort = kSrtPort;     // 0: a free one (tests)
  };

  SonyDriver(QString id, Options options);
  ~SonyDriver();
  SonyDriver(const SonyDriver&) = delete;
  SonyDriver& operator=(const SonyDriver&) = delete;

  void start();
  // Ends the loop, stops the SRT listener and the USB road and lets go of the
  // Bluetooth link. The camera is not told.
  void stop();

  uint16_t srtPort() const;
  bool bleConnected() const { return bleConnected_.load(); }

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
  // Callbacks handed to the hub and the listener run only while the driver runs.
  template <class F>
  auto gated(F f) { return gatedCall(this, f); }

  const Options options_;
  TSDemuxer demux_;
  std::unique_ptr<SRTServer> srt_;
  std::atomic<bool> srtConnected_{false};
  std::atomic<bool> bleConnected_{false};
};

}  // namespace pellavo
