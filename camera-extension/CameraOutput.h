#pragma once
// One place the helper serves pictures to (the PipeWire node, a v4l2loopback
// device). The helper's core asks each open output on every tick whether it
// wants a picture; the output decides its own rate and tells the core when
// watchers come and go.

#include <QString>

#include <cstdint>
#include <functional>

namespace pellavo::camera {

// A 1920×1080 BGRA picture that stays valid for the length of one call.
struct PictureView {
  const uint8_t* data = nullptr;
  int stride = 0;
  explicit operator bool() const { return data != nullptr; }
};

class CameraOutput {
 public:
  // +1 when a watcher starts, −1 when one stops; from any thread.
  using WatchChange = std::function<void(int delta)>;

  virtual ~CameraOutput() = default;
  virtual QString name() const = 0;
  // Tries to (re)open; true when the output is there. Called on the core's queue.
  virtual bool open(WatchChange onWatch) = 0;
  virtual bool isOpen() const = 0;
  // Whether this tick (media-clock seconds) should write a picture.
  virtual bool wants(double now) = 0;
  virtual void write(const PictureView& picture, double now) = 0;
};

}  // namespace pellavo::camera
