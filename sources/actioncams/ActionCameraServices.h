#pragma once
// Creates and stops the action-camera drivers for the switcher: one driver
// per kind at a time, its reports handed to the sink the switcher gives.

#include "sources/actioncams/DJIDriver.h"
#include "sources/actioncams/GoProDriver.h"
#include "sources/actioncams/InstaDriver.h"
#include "sources/actioncams/SonyDriver.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace pellavo {

class BLEHub;
class CameraBackend;
class CameraFormatNotices;
class FrameStore;
struct CaptureDeviceInfo;

class ActionCameraServices {
 public:
  static constexpr uint16_t kGoProUdpPort = 8556;
  using Sink = std::function<void(const DriverReport&)>;
  // `sinkFor(kind)` gives the receiver of that kind's reports; the drivers put their pictures into
  // `frames`, which outlives them, and their USB roads hear of changed format choices through `formatNotices`.
  // `stateFolder` empty means `cameraStateFolder()`; the GoPro's options and
  // UDP port are those of a real camera unless a test aims them elsewhere.
  // The drivers read their settings (the pairing constant, the saved Wi-Fi networks' names, the USB roads' format
  // choices) from `settings`.
  ActionCameraServices(CameraFormatNotices& formatNotices, FrameStore& frames, Defaults& settings,
                       std::function<Sink(const QString&)> sinkFor,
                       QString stateFolder = {}, GoProDriver::Options goProOptions = {},
                       uint16_t goProPort = kGoProUdpPort);
  ~ActionCameraServices();

  // The roads of the drivers that need the studio's own services; before the
  // first startDriver. Without a hub the services keep one of their own over
  // the computer's Bluetooth stack, made when the first driver needs it.
  void setIngest(DJIDriver::Ingest ingest) { djiOptions_.ingest = std::move(ingest); }
  void setBluetooth(BLEHub* hub) { djiOptions_.hub = hub; }
  // The network a DJI camera is handed; unset: the saved Wi-Fi networks.
  void setNetworks(std::function<std::optional<DJIDriver::Network>()> networks) { djiOptions_.credentials = std::move(networks); }
  // Without one the services watch the system's own (V4L2) once a driver needs it.
  void setUsbCameras(CameraBackend* backend) { usb_ = backend; }

  void startDriver(const QString& kind);
  void stopDriver(const QString& kind);
  bool goProCredentialsStored() const;
  bool running(const QString& kind) const;
  // The network was saved for the camera kind: its running drivers set up
  // the camera again at once. How many took it.
  int giveWiFi(const QString& kind, const QString& name, const QString& password);
  // "insta.json" exists: an Insta360 was added before.
  bool instaStateStored() const;

 private:
  QString folder() const;
  BLEHub& hub();
  CameraBackend* usbCameras();
  void usbChanged(const CaptureDeviceInfo& device, bool added);
  CameraFormatNotices& formatNotices_;
  FrameStore& frames_;
  Defaults& settings_;
  std::function<Sink(const QString&)> sinkFor_;
  QString stateFolder_;
  GoProDriver::Options goProOptions_;
  uint16_t goProPort_;
  DJIDriver::Options djiOptions_;
  std::unique_ptr<BLEHub> ownHub_;
  CameraBackend* usb_ = nullptr;
  std::unique_ptr<CameraBackend> ownUsb_;
  std::mutex driversLock_;  // the DJI and Sony drivers, against the plug watch
  std::unique_ptr<GoProDriver> goPro_;
  std::unique_ptr<DJIDriver> dji_;
  SonyDriver::Options sonyOptions_;
  std::unique_ptr<SonyDriver> sony_;
  std::unique_ptr<InstaDriver> insta_;
};

}  // namespace pellavo
