#pragma once
// The operating system's side of the cameras, behind an interface so that the
// registry and the sources are tested with a fake: listing capture devices,
// opening one, and telling of devices plugged in and out. V4L2Backend is the
// real one.

#include "platform/picture/PixelBuffer.h"
#include "sources/cameras/CameraFormat.h"
#include "support/Result.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

struct CaptureDeviceInfo {
  QString uid;     // stable: the /dev/v4l/by-id name, else the bus information
  QString name;    // the card name the driver reports
  QString maker;   // the driver's name
  QString model;   // the bus information
  QString path;    // the device node
  bool builtIn = false;
  // The USB device the camera sits on, from udev: its sysfs path
  // ("/devices/…/usb1/1-2") and its persistent path ("pci-…-usb-0:2:1.0").
  // Empty off USB; they pair the camera with its own microphone.
  QString usbPath;
  QString busPath;
  bool operator==(const CaptureDeviceInfo&) const = default;
};

class CaptureDevice {
 public:
  using Frame = std::function<void(PixelBufferRef)>;
  using Error = std::function<void(const QString& reason)>;
  virtual ~CaptureDevice() = default;
  virtual const CaptureDeviceInfo& info() const = 0;
  virtual std::vector<CameraFormat::Spec> formats() const = 0;
  // Starts delivering BGRA pictures (on a thread of the device's own) in the
  // format with this index at this rate, or in whatever the device is set to
  // when none. `onError` reports a failure of the running capture.
  virtual Result<void> start(std::optional<int> format, std::optional<double> rate, Frame onFrame, Error onError) = 0;
  // Stops; once it returns, no more callbacks come.
  virtual void stop() = 0;
  // The format actually running: width, height, rate.
  virtual CameraFormat::Option active() const = 0;
};

class CameraBackend {
 public:
  using Change = std::function<void(const CaptureDeviceInfo& device, bool added)>;
  virtual ~CameraBackend() = default;
  virtual std::vector<CaptureDeviceInfo> scan() = 0;
  virtual std::unique_ptr<CaptureDevice> open(const CaptureDeviceInfo& device) = 0;
  // Reports plug and unplug on a thread of the backend's own; one watcher.
  virtual void watch(Change onChange) = 0;
};

}  // namespace pellavo
