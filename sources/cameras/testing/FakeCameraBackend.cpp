/*
 * Plays a camera system in memory: a test plugs devices in by hand, and an opened one delivers
 * only the pictures pushed through send(). open() creates a handle shared by the device and the
 * backend, so its format and running state can still be read after the device is gone. start()
 * puts the callbacks into that handle and send() takes them from the newest one. The backend's
 * lock covers the device and handle lists; each handle has its own lock.
 */
#include "sources/cameras/testing/FakeCameraBackend.h"

namespace pellavo::testing {

namespace {

class FakeDevice : public CaptureDevice {
 public:
  FakeDevice(CaptureDeviceInfo info, std::vector<CameraFormat::Spec> specs, std::shared_ptr<FakeCameraHandle> handle)
      : info_(std::move(info)), specs_(std::move(specs)), handle_(std::move(handle)) {}
  ~FakeDevice() override { stop(); }
  const CaptureDeviceInfo& info() const override { return info_; }
  std::vector<CameraFormat::Spec> formats() const override { return specs_; }
  // Always succeeds and keeps the format index as given; the requested rate is ignored.
  Result<void> start(std::optional<int> format, std::optional<double>, Frame onFrame, Error onError) override {
    std::lock_guard g(handle_->lock);
    handle_->format = format;
    handle_->onFrame = std::move(onFrame);
    handle_->onError = std::move(onError);
    handle_->running = true;
    return success();
  }
  // Keeps the callbacks; clearing running is what makes send() return false.
  void stop() override {
    std::lock_guard g(handle_->lock);
    handle_->running = false;
  }
  CameraFormat::Option active() const override {
    // With no format chosen the first spec counts, so specs must not be empty and a chosen index
    // must lie within it. The rate is always given as 30.
    const auto& s = specs_[handle_->format.value_or(0)];
    return {s.width, s.height, 30};
  }

 private:
  CaptureDeviceInfo info_;
  std::vector<CameraFormat::Spec> specs_;
  std::shared_ptr<FakeCameraHandle> handle_;
};

}  // namespace

std::vector<CaptureDeviceInfo> FakeCameraBackend::scan() {
  std::lock_guard g(lock);
  return devices;
}

std::unique_ptr<CaptureDevice> FakeCameraBackend::open(const CaptureDeviceInfo& info) {
  std::lock_guard g(lock);
  opened.push_back(std::make_shared<FakeCameraHandle>());
  return std::make_unique<FakeDevice>(info, specs, opened.back());
}

std::shared_ptr<FakeCameraHandle> FakeCameraBackend::last() {
  std::lock_guard g(lock);
  // Null until something has been opened.
  return opened.empty() ? nullptr : opened.back();
}

void FakeCameraBackend::plug(const CaptureDeviceInfo& d, bool in) {
  {
    std::lock_guard g(lock);
    if (in) devices.push_back(d);
    else std::erase(devices, d);
  }
  // Called after the lock is released, so the listener can call scan() without a deadlock.
  if (change) change(d, in);
}

bool FakeCameraBackend::send(const PixelBufferRef& picture) {
  const auto h = last();
  if (!h) return false;
  CaptureDevice::Frame f;
  {
    std::lock_guard g(h->lock);
    // Copied under the lock and called outside it, so the receiver may stop the device from within
    // the callback.
    if (h->running) f = h->onFrame;
  }
  if (!f) return false;
  f(picture);
  return true;
}

CaptureDeviceInfo fakeCamera(const QString& uid, const QString& name, bool builtIn, const QString& maker) {
  // The bus and device paths are the same for every fake, so give each its own uid to tell them
  // apart.
  return {uid, name, maker, "usb-0000:00:14.0-1", "/dev/video0", builtIn, {}, {}};
}

}  // namespace pellavo::testing
