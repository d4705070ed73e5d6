#pragma once
// The system's cameras as the studio's camera list sees them. On Linux the
// V4L2 registry stands behind it; tests use a fake.

#include "engine/switcher/CameraInfo.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

struct CameraDevice {
  enum class Kind { builtIn, external, phone, screen };
  QString id;  // "av:" + a stable id (from /dev/v4l/by-id or bus info, never the node number)
  QString uid;
  QString name;
  Kind kind = Kind::external;
  bool operator==(const CameraDevice&) const = default;
};

struct CameraSourceStatus {
  bool hasSource = false;
  bool fresh = false;  // a picture within the last second
  double width = 0;
  double height = 0;
};

struct CameraLiveFormat {
  int width = 0;
  int height = 0;
  double fps = 0;
  std::vector<CameraFormatOption> options;
};

// Linux has no camera permission beyond access to the device node; an access
// error reads as denied.
enum class CameraAccess { granted, notDetermined, denied };

class CameraProvider {
 public:
  virtual ~CameraProvider() = default;
  // Built-in cameras first, then the others, each group by name.
  virtual std::vector<CameraDevice> devices(bool includeStudioCamera) = 0;
  virtual CameraSourceStatus status(const QString& id) = 0;
  // Keeps capture running for exactly these devices.
  virtual void activate(const std::vector<CameraDevice>& devices) = 0;
  virtual std::optional<CameraLiveFormat> liveFormat(const QString& id) = 0;
  virtual CameraAccess access() = 0;
  // `onChange` may run on any thread when a camera comes or goes.
  virtual void watch(std::function<void()> onChange) = 0;
};

// A provider without cameras, until the real registry is built.
class NoCameras final : public CameraProvider {
 public:
  std::vector<CameraDevice> devices(bool) override { return {}; }
  CameraSourceStatus status(const QString&) override { return {}; }
  void activate(const std::vector<CameraDevice>&) override {}
  std::optional<CameraLiveFormat> liveFormat(const QString&) override { return std::nullopt; }
  CameraAccess access() override { return CameraAccess::granted; }
  void watch(std::function<void()>) override {}
};

}  // namespace pellavo
