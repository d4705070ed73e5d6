#pragma once
// The shared-memory file of picture slots between the studio and the camera
// helper. The studio makes it (a sealed memfd, so its size can never change
// under the reader) and writes pictures into it; the helper maps the same
// file read-only after checking its seals and size, and reads the slot a
// checked frame message names.

#include "camera-extension/CameraProtocol.h"
#include "support/Result.h"

#include <cstdint>
#include <memory>

namespace pellavo::camera {

class SinkMemory {
 public:
  ~SinkMemory();
  SinkMemory(const SinkMemory&) = delete;
  SinkMemory& operator=(const SinkMemory&) = delete;

  // The studio's side: a new file of the standard layout, mapped writable.
  static Result<std::shared_ptr<SinkMemory>> create();
  // The helper's side: takes ownership of `fd` (closed on failure too).
  static Result<std::shared_ptr<const SinkMemory>> map(int fd, const message::Memory& layout);

  int fd() const { return fd_; }
  size_t size() const { return size_; }
  const message::Memory& layout() const { return layout_; }
  const uint8_t* slot(int index) const { return bytes_ + size_t(index) * kSlotBytes; }
  uint8_t* writableSlot(int index) const { return writable_ ? bytes_ + size_t(index) * kSlotBytes : nullptr; }

 private:
  SinkMemory(int fd, uint8_t* bytes, size_t size, bool writable, message::Memory layout)
      : fd_(fd), bytes_(bytes), size_(size), writable_(writable), layout_(layout) {}
  int fd_;
  uint8_t* bytes_;
  size_t size_;
  bool writable_;
  message::Memory layout_;
};

inline message::Memory standardLayout() { return {kSlots, kWidth, kHeight, kStride}; }

}  // namespace pellavo::camera
