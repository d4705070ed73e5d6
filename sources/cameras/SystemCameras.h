#pragma once
// The registry of the cameras the system offers: lists them with a stable
// source identifier ("av:" + the device's unique id) and a kind, runs one
// USBCameraSource for every camera the camera list wants, and follows
// cameras being plugged in and out.

#include "sources/cameras/CameraBackend.h"
#include "sources/cameras/USBCameraSource.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class CameraFormatNotices;
class FrameStore;

class SystemCameras {
 public:
  struct Device {
    enum class Kind { builtIn, external, phone, screen };
    QString id;  // "av:" + uid
    QString uid;
    QString name;
    Kind kind = Kind::external;
    bool operator==(const Device&) const = default;
  };
  struct Status {
    bool known = false;
    bool fresh = false;
    int width = 0;
    int height = 0;
  };
  static constexpr double kCacheSeconds = 5.0;

  // The sources it opens hear of changed format choices through `notices`.
  SystemCameras(CameraBackend& backend, CameraFormatNotices& notices, FrameStore& store);
  ~SystemCameras();

  // Called after every plug, unplug, on the backend's thread.
  std::function<void()> onChange;
  // Given to every source it starts (the cameras' own microphones); none by default.
  USBCameraSource::Sound sound;
  // The output frame rate the sources choose formats for; 30 when unset.
  USBCameraSource::OutputFps outputFps;
  // The user's format choice per output id; unset: none, the chooser's own pick.
  USBCameraSource::SavedChoice savedChoice;

  void startWatching();
  // Sorted (built-in first, then by name), at most 5 seconds old.
  std::vector<Device> devices(bool includeOwn = false);
  // Makes the running sources exactly those of `devices`.
  void sync(const std::vector<Device>& devices);
  Status status(const QString& id);
  // Reopens every open source from the preferred stage.
  void outputRateChanged();
  // How many scans ran (for tests of the cache).
  int scans() const { return scans_; }

  static bool isActionCameraWebcam(const CaptureDeviceInfo& device);
  static bool isOwnVirtualCamera(const CaptureDeviceInfo& device);

 private:
  std::vector<Device> scan(bool includeOwn);
  void invalidate();

  CameraBackend& backend_;
  CameraFormatNotices& notices_;
  FrameStore& store_;
  std::mutex lock_;  // sources_; taken before any source's own lock
  std::map<QString, std::shared_ptr<USBCameraSource>> sources_;

  std::mutex cacheLock_;
  struct Cache {
    bool includeOwn = false;
    double time = 0;
    std::optional<std::vector<Device>> list;
  } cache_;
  int scans_ = 0;
};

}  // namespace pellavo
