#pragma once
// Connects the studio to an Insta360 camera. Its pictures come as an HEVC
// preview over TCP from port 6666 on the home network, or over USB when it
// is plugged in as a webcam (USB wins). Without a connection the driver looks
// for the camera at its saved address, by probing the machine's /24 networks,
// and, when the camera is seen over Bluetooth LE, hands it the Wi-Fi network
// to join. The loop and the TCP connection run on "driver.<id>".

#include "sources/actioncams/DriverCore.h"
#include "sources/actioncams/InstaWire.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace pellavo {

struct BleSeen;

class InstaDriver : public DriverCore {
 public:
  using Network = std::pair<QString, QString>;  // name, password
  static inline const QString kService = QStringLiteral("BE80");
  static inline const QString kWrite = QStringLiteral("BE81");
  static inline const QString kNotify = QStringLiteral("BE82");

  struct Options {
    BLEHub* hub = nullptr;                // none: no Bluetooth hand-over
    CameraBackend* usbBackend = nullptr;  // none: no USB road
    CameraFormatNotices* usbNotices = nullptr;  // what the USB road hears of format choices; with usbBackend
    FrameStore* store = nullptr;  // where the pictures go; required
    // The name of the network sent last and the saved Wi-Fi networks' names, required unless savedNetwork is
    // given; the USB road's format choice (none: the chooser's own pick).
    Defaults* settings = nullptr;
    QString stateFolder;                  // empty: cameraStateFolder()
    uint16_t port = InstaWire::kPort;
    // The /24 prefixes to scan ("192.168.1"); unset: those of this machine's interfaces.
    std::function<QStringList()> subnets;
    // The network last sent to the camera, with its password; unset: "insta.network" and the keychain.
    std::function<std::optional<Network>()> savedNetwork;
  };

  InstaDriver(QString id, Options options);
  ~InstaDriver();
  InstaDriver(const InstaDriver&) = delete;
  InstaDriver& operator=(const InstaDriver&) = delete;

  void start();
  void stop();
  // The user sent the camera a network; the loop hands it over.
  void giveNetwork(const QString& name, const QString& password);

  // Reads the options reply into the report (public for the tests' tables).
  void applyOptions(const QByteArray& body);

  // The prefixes of the IPv4 addresses starting "192" or "10", once each.
  static QStringList localSubnets(const QStringList& addresses);
  static QStringList interfaceAddresses();
  static std::optional<QString> savedAddress(const QString& folder);
  static void saveAddress(const QString& folder, const QString& ip);
  // Fresh advertisements of the service or of a "GO Ultra", strongest first.
  static QStringList nearbyCameras(const QHash<QString, BleSeen>& seen, const QDateTime& now);
  static bool matchesUSB(const CaptureDeviceInfo& device);

 private:
  struct Loop;
  void report(const CameraInfo::Status& status, const QString& detail, std::optional<CameraInfo::Link> link);
  QString folder() const;

  const Options options_;
  std::atomic<bool> infoLogged_{false};
  std::atomic<bool> wantsNetwork_{false};
  std::mutex lock_;
  std::optional<Network> pendingJoin_;
};

}  // namespace pellavo
