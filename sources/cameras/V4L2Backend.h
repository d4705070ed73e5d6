#pragma once
// The system's cameras through V4L2: capture nodes listed with their stable
// /dev/v4l/by-id names, MJPEG, YUYV and NV12 formats turned into BGRA
// pictures, plug and unplug from udev.

#include "sources/cameras/CameraBackend.h"

#include <atomic>
#include <thread>

namespace pellavo {

class V4L2Backend : public CameraBackend {
 public:
  // `root` holds the video nodes and v4l/by-id (a test points it elsewhere).
  explicit V4L2Backend(QString root = QStringLiteral("/dev"));
  ~V4L2Backend() override;

  std::vector<CaptureDeviceInfo> scan() override;
  std::unique_ptr<CaptureDevice> open(const CaptureDeviceInfo& device) override;
  void watch(Change onChange) override;

  // Formats this backend can turn into BGRA.
  static bool converts(uint32_t fourcc);

 private:
  void watchLoop(Change onChange);

  const QString root_;
  std::atomic<bool> watching_{false};
  int wakeFd_ = -1;
  std::thread watcher_;
};

}  // namespace pellavo
