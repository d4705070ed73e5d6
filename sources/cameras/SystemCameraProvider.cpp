/*
 * Adapts the camera registry to the interface the switcher uses, translating devices, status and
 * formats between the two sets of types. Calls go down to SystemCameras, which reaches the backend
 * through the Guard; plug events come back up the same way on the backend's thread. The registry
 * holds a reference to the Guard, so the Guard is built first and goes last. Teardown silences the
 * events before it destroys the registry they would call into.
 */
#include "sources/cameras/SystemCameraProvider.h"

#include "engine/frames/FrameStore.h"
#include "sources/cameras/V4L2Backend.h"

#include <mutex>

namespace pellavo {

// Stands between the registry and the backend, so that a plug reported by the
// backend's own thread while the provider goes away never reaches a registry
// that is gone: once closed, the forwarded callback does nothing, and closing
// waits for one that is running.
class SystemCameraProvider::Guard final : public CameraBackend {
 public:
  explicit Guard(std::unique_ptr<CameraBackend> backend) : backend_(std::move(backend)) {}
  std::vector<CaptureDeviceInfo> scan() override { return backend_->scan(); }
  std::unique_ptr<CaptureDevice> open(const CaptureDeviceInfo& device) override { return backend_->open(device); }
  void watch(Change onChange) override {
    {
      // The callback is stored before the backend starts watching, so even an event reported at
      // once finds it. The lock is released before calling the backend, because the forwarded
      // lambda takes it too.
      std::lock_guard guard(lock_);
      change_ = std::move(onChange);
    }
    backend_->watch([this](const CaptureDeviceInfo& device, bool added) {
      std::lock_guard guard(lock_);
      if (change_) change_(device, added);
    });
  }
  // Must not be called from inside the change callback: lock_ is held there and a std::mutex
  // cannot be taken twice by one thread.
  void close() {
    std::lock_guard guard(lock_);
    change_ = nullptr;
  }

 private:
  std::unique_ptr<CameraBackend> backend_;
  std::mutex lock_;  // change_, and held while it runs
  Change change_;
};

SystemCameraProvider::SystemCameraProvider(CameraFormatNotices& notices, Options options)
    : guard_(std::make_unique<Guard>(options.backend ? std::move(options.backend) : std::make_unique<V4L2Backend>())),
      cameras_(std::make_unique<SystemCameras>(*guard_, notices, FrameStore::handed(options.store, "cameras"))),
      notices_(notices) {
  // The registry hands these to each source as it creates it, so they have to be set before the
  // first activate().
  cameras_->sound = std::move(options.sound);
  cameras_->outputFps = std::move(options.outputFps);
  cameras_->savedChoice = std::move(options.savedChoice);
}

SystemCameraProvider::~SystemCameraProvider() {
  // Closing comes first: a plug event running now is waited for, and a later one finds no
  // callback, so none can touch the registry while it is being destroyed.
  guard_->close();
  cameras_.reset();  // stops every source while the backend still exists
}

std::vector<CameraDevice> SystemCameraProvider::devices(bool includeStudioCamera) {
  std::vector<CameraDevice> list;
  for (const SystemCameras::Device& d : cameras_->devices(includeStudioCamera)) {
    CameraDevice device{d.id, d.uid, d.name, CameraDevice::Kind::external};
    switch (d.kind) {
      case SystemCameras::Device::Kind::builtIn: device.kind = CameraDevice::Kind::builtIn; break;
      case SystemCameras::Device::Kind::external: device.kind = CameraDevice::Kind::external; break;
      case SystemCameras::Device::Kind::phone: device.kind = CameraDevice::Kind::phone; break;
      case SystemCameras::Device::Kind::screen: device.kind = CameraDevice::Kind::screen; break;
    }
    list.push_back(std::move(device));
  }
  return list;
}

CameraSourceStatus SystemCameraProvider::status(const QString& id) {
  const SystemCameras::Status s = cameras_->status(id);
  return {s.known, s.fresh, double(s.width), double(s.height)};
}

void SystemCameraProvider::activate(const std::vector<CameraDevice>& devices) {
  std::vector<SystemCameras::Device> wanted;
  wanted.reserve(devices.size());
  for (const CameraDevice& d : devices) {
    SystemCameras::Device device{d.id, d.uid, d.name, SystemCameras::Device::Kind::external};
    switch (d.kind) {
      case CameraDevice::Kind::builtIn: device.kind = SystemCameras::Device::Kind::builtIn; break;
      case CameraDevice::Kind::external: device.kind = SystemCameras::Device::Kind::external; break;
      case CameraDevice::Kind::phone: device.kind = SystemCameras::Device::Kind::phone; break;
      case CameraDevice::Kind::screen: device.kind = SystemCameras::Device::Kind::screen; break;
    }
    wanted.push_back(std::move(device));
  }
  // The list is the whole wanted set, not an addition: cameras missing from it are stopped, and an
  // empty list stops them all.
  cameras_->sync(wanted);
}

std::optional<CameraLiveFormat> SystemCameraProvider::liveFormat(const QString& id) {
  // Found through the notices rather than the registry, so the registry's lock is not needed. It
  // is empty when the source is not live or its last picture is a second old or more.
  const auto live = USBCameraSource::liveFormat(notices_, id);
  if (!live) return std::nullopt;
  CameraLiveFormat format{live->width, live->height, live->fps, {}};
  for (const CameraFormat::Option& o : live->options) format.options.push_back({o.width, o.height, o.fps});
  return format;
}

void SystemCameraProvider::watch(std::function<void()> onChange) {
  // Set before watching starts, since an event may arrive immediately. The function runs on the
  // backend's thread with the Guard's lock held, so it must not call watch() again from there.
  cameras_->onChange = std::move(onChange);
  cameras_->startWatching();
}

void SystemCameraProvider::outputRateChanged() { cameras_->outputRateChanged(); }

}  // namespace pellavo
