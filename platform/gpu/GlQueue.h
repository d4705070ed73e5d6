#pragma once
// The GPU queue of the GL path: draws pictures with the GL evaluator on a
// GlDevice and stands in for whichever device is current. When a device is
// lost (a submission never came back) the frame falls back to the CPU and the next
// submission gets a fresh device, up to kMaxRestarts times in a process.

#include "platform/gpu/GlDevice.h"
#include "platform/picture/GpuQueue.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace pellavo {

class GlQueue : public GpuQueue {
 public:
  static constexpr int kMaxRestarts = 2;
  static constexpr std::chrono::milliseconds kDefaultTimeout{2000};

  // A queue over a new device; none when no GL context can be made.
  static std::shared_ptr<GlQueue> create(std::chrono::milliseconds timeout = kDefaultTimeout);
  // A queue over an existing device.
  static std::shared_ptr<GlQueue> over(std::shared_ptr<GlDevice> device,
                                       std::chrono::milliseconds timeout = kDefaultTimeout);

  // The process's queue when the start-up choice (RendererChoice.h) is GL;
  // null for the CPU path. Decided on first use; logs the choice once.
  static std::shared_ptr<GlQueue> chosen();

  // The current device, replacing a lost one while restarts remain; null
  // when none is left.
  std::shared_ptr<GlDevice> device();
  std::chrono::milliseconds timeout() const { return timeout_; }
  // Devices made after losses so far.
  int restarts() const;

  bool renderPicture(const Picture& picture, PixelBuffer& target, PointF origin, WorkingSpace space) override;

 private:
  GlQueue(std::shared_ptr<GlDevice> device, std::chrono::milliseconds timeout);
  mutable std::mutex mutex_;
  std::shared_ptr<GlDevice> device_;
  std::chrono::milliseconds timeout_;
  int restarts_ = 0;
};

}  // namespace pellavo
