#pragma once
// The camera as a v4l2loopback device, when the user has loaded the module
// with the card label "Pellavo" (the studio never loads modules). Written as
// YUV420 with nonblocking writes: 30 pictures a second while someone watches,
// 2 otherwise so that the device stays listed by programs that probe it.
// Watchers come from the module's client-usage event where it has one, else
// from a scan of /proc for other holders of the device twice a second.

#include "camera-extension/CameraOutput.h"

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::camera {

// The device calls the output makes; a fake stands in for a device in tests.
class V4l2Io {
 public:
  struct Caps {
    QString driver;
    QString card;
  };
  virtual ~V4l2Io() = default;
  virtual std::vector<QString> devices() = 0;            // /dev/video* paths
  virtual int open(const QString& path) = 0;              // nonblocking; −1 on failure
  virtual void close(int fd) = 0;
  virtual std::optional<Caps> queryCaps(int fd) = 0;
  // YUV420 at width×height, BT.709 video range; false when refused.
  virtual bool setFormat(int fd, int width, int height, int sizeImage) = 0;
  virtual bool subscribeUsage(int fd) = 0;
  // The newest watcher count among the pending events, none without events.
  virtual std::optional<int> usageCount(int fd) = 0;
  // The byte count written, or −errno.
  virtual long write(int fd, const uint8_t* data, size_t size) = 0;
  // Whether another process holds `path` open: none when it cannot be told.
  virtual std::optional<bool> otherHolders(const QString& path) = 0;

  static std::unique_ptr<V4l2Io> system();
};

// Whether a process under `procRoot` other than `ownPid` has `path` open; none
// when `procRoot` cannot be read. Processes whose descriptors we may not read
// are passed over.
std::optional<bool> scanHolders(const QString& procRoot, const QString& path, long ownPid);

class V4l2Output final : public CameraOutput {
 public:
  static constexpr double kScanInterval = 0.5;

  explicit V4l2Output(std::unique_ptr<V4l2Io> io = V4l2Io::system());
  ~V4l2Output() override;

  QString name() const override { return QStringLiteral("v4l2"); }
  bool open(WatchChange onWatch) override;
  bool isOpen() const override { return fd_ >= 0; }
  bool wants(double now) override;
  void write(const PictureView& picture, double now) override;

  QString devicePath() const { return path_; }
  bool usesUsageEvents() const { return usageEvents_; }
  bool watched() const { return watched_; }
  int dropped() const { return dropped_; }

 private:
  void setWatched(bool watched);
  void closeDevice();

  std::unique_ptr<V4l2Io> io_;
  WatchChange onWatch_;
  int fd_ = -1;
  QString path_;
  bool usageEvents_ = false;
  bool watched_ = false;
  double lastWrite_ = -1e9;
  double lastScan_ = -1e9;
  int dropped_ = 0;
  std::vector<uint8_t> frame_;
};

}  // namespace pellavo::camera
