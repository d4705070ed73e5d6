#pragma once
// Creates and stops the action-camera drivers for the switcher: one driver
// per kind at a time, its reports handed to the sink the switcher gives.

#include "sources/actioncams/DJIDriver.h"
#include "sources/actioncams/GoProDriver.h"

#include <QString>

#include <functional>
#include <memory>

namespace pellavo {

class BLEHub;
class CameraBackend;

class ActionCameraServices {
 public:
  static constexpr uint16_t kGoProUdpPort = 8556;
  using Sink = std::function<void(const DriverReport&)>;
  // `sinkFor(kind)` gives the receiver of that kind's reports.
  // `stateFolder` empty means `cameraStateFolder()`; the GoPro's options and
  // UDP port are those of a real camera unless a test aims them elsewhere.
  explicit ActionCameraServices(std::function<Sink(const QString&)> sinkFor, QString stateFolder = {},
                                GoProDriver::Options goProOptions = {}, uint16_t goProPort = kGoProUdpPort);
  ~ActionCameraServices();

  // The roads of the drivers that need the studio's own services; before the
  // first startDriver. Without a hub the services keep one of their own over
  // a computer without Bluetooth.
  void setIngest(DJIDriver::Ingest ingest) { djiOptions_.ingest = std::move(ingest); }
  void setBluetooth(BLEHub* hub) { djiOptions_.hub = hub; }
  void setUsbCameras(CameraBackend* backend) { djiOptions_.usbBackend = backend; }

  void startDriver(const QString& kind);
  void stopDriver(const QString& kind);
  bool goProCredentialsStored() const;
  bool running(const QString& kind) const;
  // The network was saved for the camera kind: its running drivers set up
  // the camera again at once. How many took it.
  int giveWiFi(const QString& kind);

 private:
  QString folder() const;
  BLEHub& hub();
  std::function<Sink(const QString&)> sinkFor_;
  QString stateFolder_;
  GoProDriver::Options goProOptions_;
  uint16_t goProPort_;
  DJIDriver::Options djiOptions_;
  std::unique_ptr<BLEHub> ownHub_;
  std::unique_ptr<GoProDriver> goPro_;
  std::unique_ptr<DJIDriver> dji_;
};

}  // namespace pellavo
