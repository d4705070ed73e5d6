#pragma once
// Connects the studio to one GoPro camera: over USB-C in its webcam mode (the
// cable makes a small network of its own) or on the home network over HTTPS
// with the camera's own certificate as the only trust anchor. Asks the camera
// for its preview as a transport stream over UDP, decodes it into the frame
// store under the driver's id and reports battery, heat and storage. Runs on
// a thread of its own ("driver.<id>") with an event loop; nothing of it runs
// on the main thread.

#include "sources/actioncams/DriverContract.h"
#include "sources/feeds/TSDemuxer.h"
#include "sources/feeds/VideoDecoder.h"
#include "sources/feeds/UDPReceiver.h"

#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QThread;
class QObject;

namespace pellavo {

class GoProDriver {
 public:
  struct Options {
    uint16_t usbHttpPort = 8080;
    uint16_t httpsPort = 443;
    // The addresses probed on USB; by default those the interfaces' IPv4 addresses suggest.
    std::function<QStringList()> usbCandidates;
    FrameStore* store = nullptr;  // where the pictures go; required
  };

  // A `udpPort` of 0 receives on a port the kernel picks, and the camera is
  // asked to stream there.
  GoProDriver(QString id, std::optional<GoProCredentials> creds, uint16_t udpPort, Options options);
  GoProDriver(QString id, std::optional<GoProCredentials> creds, uint16_t udpPort)
      : GoProDriver(std::move(id), std::move(creds), udpPort, Options{}) {}
  // Stops when still running.
  ~GoProDriver();
  GoProDriver(const GoProDriver&) = delete;
  GoProDriver& operator=(const GoProDriver&) = delete;

  // Set before start(); called on the driver's thread with every report.
  std::function<void(const DriverReport&)> onReport;

  void start();
  // Ends the connection loop (an ongoing wait or request ends at once), joins
  // the thread and closes the UDP receiver. The camera is not told.
  void stop();

  const QString& id() const { return id_; }
  bool hasAnchor() const { return anchor_.has_value(); }
  VideoDecoder& decoder() { return decoder_; }
  double lastFrame() const { return lastFrame_.load(); }
  int decoderResets() const { return decoderResets_.load(); }

  // "172.<20-29>.<100-199>.51" for each IPv4 address that fits, in order.
  static QStringList usbCandidatesFrom(const QStringList& addresses);
  static QStringList interfaceAddresses();
  // Lines starting "-----" dropped, the rest joined and read as strict Base64 DER.
  static std::optional<QSslCertificate> certificateFromPEM(const QString& pem);

 private:
  struct Loop;
  void report(Loop& loop, const CameraInfo::Status& status, CameraInfo::Link link, const QString& detail);
  void resetDecoder();

  const QString id_;
  const std::optional<GoProCredentials> creds_;
  const uint16_t udpPort_;
  const Options options_;
  std::optional<QSslCertificate> anchor_;

  VideoDecoder decoder_;
  TSDemuxer demux_;
  std::unique_ptr<UDPReceiver> udp_;
  std::atomic<double> lastFrame_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<int> decoderResets_{0};
  DriverReport info_;
  QThread* thread_ = nullptr;
};

}  // namespace pellavo
