#pragma once
// Where a matte service reads the sources' newest pictures: a function the
// wiring sets and takes back before the store it reads ends. It is called under
// its lock, so it is never taken back while a render or a learning thread runs it.

#include "engine/frames/FrameStore.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace pellavo::matte {

class MatteFrames {
 public:
  using Read = std::function<std::optional<FrameStore::Frame>(const QString&)>;

  explicit MatteFrames(Read read = {}) : read_(std::move(read)) {}

  // An empty function: no pictures from now on.
  void set(Read read) {
    std::lock_guard guard(lock_);
    read_ = std::move(read);
  }
  std::optional<FrameStore::Frame> newest(const QString& source) {
    std::lock_guard guard(lock_);
    return read_ ? read_(source) : std::nullopt;
  }

 private:
  std::mutex lock_;
  Read read_;
};

}  // namespace pellavo::matte
