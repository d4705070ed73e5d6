#pragma once
// The studio's camera list over the system's cameras: the registry of
// SystemCameras (V4L2 by default) behind the switcher's CameraProvider seam.

#include "sources/cameras/CameraBackend.h"
#include "sources/cameras/SystemCameras.h"
#include "sources/cameras/USBCameraSource.h"
#include "engine/switcher/CameraProvider.h"

#include <memory>

namespace pellavo {

class FrameStore;

class SystemCameraProvider final : public CameraProvider {
 public:
  struct Options {
    std::unique_ptr<CameraBackend> backend;  // null: V4L2 under /dev
    FrameStore* store = nullptr;             // where the cameras put their pictures; required
    USBCameraSource::Sound sound;            // the cameras' own microphones; none when empty
    USBCameraSource::OutputFps outputFps;    // the output rate the formats are chosen for
    USBCameraSource::SavedChoice savedChoice;  // the user's format per camera; none when empty
  };

  // Its cameras hear of changed format choices through `notices`.
  SystemCameraProvider(CameraFormatNotices& notices, Options options);
  ~SystemCameraProvider() override;
  SystemCameraProvider(const SystemCameraProvider&) = delete;
  SystemCameraProvider& operator=(const SystemCameraProvider&) = delete;

  std::vector<CameraDevice> devices(bool includeStudioCamera) override;
  CameraSourceStatus status(const QString& id) override;
  void activate(const std::vector<CameraDevice>& devices) override;
  std::optional<CameraLiveFormat> liveFormat(const QString& id) override;
  // A camera node the user may not open is not listed at all, so there is
  // nothing to ask for: access counts as granted.
  CameraAccess access() override { return CameraAccess::granted; }
  void watch(std::function<void()> onChange) override;

  // A new output frame rate: every open camera chooses its format again.
  void outputRateChanged();
  SystemCameras& registry() { return *cameras_; }

 private:
  class Guard;
  std::unique_ptr<Guard> guard_;  // outlives the registry: the watch's callbacks end first
  std::unique_ptr<SystemCameras> cameras_;
  CameraFormatNotices& notices_;  // the open sources, for their live formats
};

}  // namespace pellavo
