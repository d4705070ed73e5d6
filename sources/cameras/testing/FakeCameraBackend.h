#pragma once
// A camera backend of the tests' own: the devices the test lists, opened as
// fakes whose pictures the test sends, plugged in and out on the test's word.

#include "sources/cameras/CameraBackend.h"

#include <memory>
#include <mutex>
#include <vector>

namespace pellavo::testing {

// What the test sees of one opened fake device.
struct FakeCameraHandle {
  std::mutex lock;
  CaptureDevice::Frame onFrame;
  CaptureDevice::Error onError;
  std::optional<int> format;
  bool running = false;
};

class FakeCameraBackend : public CameraBackend {
 public:
  std::vector<CaptureDeviceInfo> devices;
  std::vector<CameraFormat::Spec> specs{
      {1920, 1080, CameraFormat::fourcc('M', 'J', 'P', 'G'), {{5, 30}}},
      {1280, 720, CameraFormat::fourcc('Y', 'U', 'Y', 'V'), {{5, 30}}},
  };
  std::vector<std::shared_ptr<FakeCameraHandle>> opened;
  Change change;
  std::mutex lock;

  std::vector<CaptureDeviceInfo> scan() override;
  std::unique_ptr<CaptureDevice> open(const CaptureDeviceInfo& info) override;
  void watch(Change onChange) override { change = std::move(onChange); }

  std::shared_ptr<FakeCameraHandle> last();
  void plug(const CaptureDeviceInfo& d, bool in);
  // Sends a picture to the newest opened device while it runs; false when none does.
  bool send(const PixelBufferRef& picture);
};

// A USB camera as V4L2 describes one.
CaptureDeviceInfo fakeCamera(const QString& uid, const QString& name, bool builtIn = false,
                             const QString& maker = QStringLiteral("uvcvideo"));

}  // namespace pellavo::testing
