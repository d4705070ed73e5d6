#pragma once
// Received guest pictures into the frame store: one sink per guest stream
// (camera or screen share), written under every target identifier the guest
// centre gives it. A screen sink hands "screen:" targets to the secret guard,
// which stores the masked picture; without a guard installed such targets
// are not written at all, so no unmasked screen reaches the air.

#include "platform/picture/PixelBuffer.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace pellavo {

class FrameStore;

class GuestVideoSink {
 public:
  using Tap = std::function<void(const PixelBufferRef& picture, double time)>;
  using Guard = std::function<void(const QString& id, PixelBufferRef picture)>;

  // A screen's pictures go to `guard` (none: they are dropped), a camera's to `frames`.
  GuestVideoSink(bool isScreen, FrameStore& frames, Guard guard = {});

  // One received picture (engine thread).
  void deliver(PixelBufferRef picture);
  void setTargets(QStringList targets);
  QStringList targets() const;
  void setHeld(bool held);
  bool held() const;
  void setTap(Tap tap);
  // Marks the sink dead for good, drops its tap and empties its targets.
  void retire();
  bool dead() const;
  double lastFrame() const;
  int64_t count() const;

  const bool isScreen;

 private:
  FrameStore& frames_;
  const Guard guard_;
  mutable std::mutex lock_;
  QStringList targets_;
  double lastFrame_ = 0;
  int64_t count_ = 0;
  bool dead_ = false;
  bool held_ = false;
  Tap tap_;
  int writing_ = 0;
  std::condition_variable idle_;
};

}  // namespace pellavo
