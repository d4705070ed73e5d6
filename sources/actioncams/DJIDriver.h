#pragma once
// Connects the studio to a DJI Osmo camera. Its pictures come either as an
// RTMP push into the studio's own ingest under the driver's stream key, or
// over USB when the camera is plugged in as a webcam (USB wins). To make the
// camera push, the driver finds it over Bluetooth LE, pairs, hands it the
// Wi-Fi network and the RTMP address and starts the push; while pictures
// arrive it keeps a Bluetooth link only for battery, heat and storage.
// The loop runs on a thread of its own ("driver.<id>").

#include "sources/actioncams/DJILink.h"
#include "sources/actioncams/DriverCore.h"

#include <QDateTime>
#include <QHash>

namespace pellavo {

struct BleSeen;

class DJIDriver : public DriverCore {
 public:
  using Network = std::pair<QString, QString>;  // name, password
  // What the driver needs of the studio's RTMP ingest (the app hands it the real one).
  struct Ingest {
    using Sink = std::function<void(const QByteArray& annexB, std::optional<int64_t> ptsMs, FeedCodec codec)>;
    std::function<QString(const QString& name)> streamKey;
    std::function<void(const QString& key, Sink sink)> registerSink;
    std::function<void(const QString& key)> removeKey;
    std::function<void()> start;
    std::function<uint16_t()> port;
    std::function<std::optional<QString>()> localAddress;  // the address the camera pushes to
  };
  struct Options {
    Ingest ingest;                // required
    BLEHub* hub = nullptr;        // none: no Bluetooth road
    FrameStore* store = nullptr;  // where the pictures go; required
    // The USB webcam road; none: no USB road.
    CameraBackend* usbBackend = nullptr;
    CameraFormatNotices* usbNotices = nullptr;  // what the USB road hears of format choices; with usbBackend
    // The pairing constant's setting and the saved Wi-Fi networks' names, required unless pairingConstant and
    // credentials are given; the USB road's format choice (none: the chooser's own pick).
    Defaults* settings = nullptr;
    // The network handed to the camera; unset: the saved Wi-Fi networks.
    std::function<std::optional<Network>()> credentials;
    // Unset: the setting "dji.pairingConstant", else the built-in one.
    QString pairingConstant;
    double quietStart = 8;  // seconds without Bluetooth work after start
  };
  struct Camera {
    QString peripheral;
    QString name;
  };

  DJIDriver(QString id, Options options);
  ~DJIDriver();
  DJIDriver(const DJIDriver&) = delete;
  DJIDriver& operator=(const DJIDriver&) = delete;

  void start();
  // Ends the loop (a pending wait ends at once), joins the thread, stops the
  // USB road and lets go of the Bluetooth link. The camera is not told.
  void stop();
  // The user handed the camera a network: set it up at the next pass.
  void kick() { kick_ = true; }

  const QString& id() const { return id_; }
  const QString& rtmpKey() const { return rtmpKey_; }
  VideoDecoder& decoder() { return decoder_; }
  DJILink& link() { return link_; }

  // 32 lower-case hex digits sent in every pairing request.
  static QString pairingConstantFrom(const std::optional<QString>& setting);
  // The strongest DJI camera advertised in the last 10 s.
  static std::optional<Camera> findCamera(const QHash<QString, BleSeen>& seen, const QDateTime& now);
  static bool matchesUSB(const CaptureDeviceInfo& device);
  static bool wantsNetwork(const QString& failure);

 private:
  struct Loop;
  void report(const CameraInfo::Status& status, const QString& detail, CameraInfo::Link link);
  void applyInfo();
  void onStream(const QByteArray& unit, std::optional<int64_t> pts, FeedCodec codec);
  // Callbacks handed to the hub and the ingest run only while the driver runs.
  template <class F>
  auto gated(F f) { return gatedCall(this, f); }

  Options options_;
  QString pairing_;
  QString rtmpKey_;
  DJILink link_;
  std::atomic<bool> bleConnected_{false};
  std::atomic<bool> kick_{false};
  std::atomic<bool> infoLogged_{false};
};

}  // namespace pellavo
