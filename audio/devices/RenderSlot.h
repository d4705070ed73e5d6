#pragma once
// Closures shared between their owner (main thread) and one audio thread.
// The audio thread copies the reference under a short spin lock and calls the
// closure outside it. The owner keeps the last replaced closures alive, so the
// audio thread, which holds a copy only for one callback, practically never
// drops the last reference (and so never frees memory).

#include "audio/dsp/SpinLock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

template <class Fn>
class RtSlot {
 public:
  // Owner thread. An empty closure clears the slot.
  void set(Fn fn) {
    auto next = fn ? std::make_shared<const Fn>(std::move(fn)) : nullptr;
    std::shared_ptr<const Fn> old;
    {
      std::lock_guard guard(lock_);
      old = std::move(fn_);
      fn_ = std::move(next);
    }
    if (retired_.size() >= 4) retired_.erase(retired_.begin());
    if (old) retired_.push_back(std::move(old));
  }

  // Any thread: a reference copy, no allocation.
  std::shared_ptr<const Fn> get() const {
    std::lock_guard guard(lock_);
    return fn_;
  }

 private:
  mutable SpinLock lock_;
  std::shared_ptr<const Fn> fn_;
  std::vector<std::shared_ptr<const Fn>> retired_;  // owner thread only
};

// Fills `frames` interleaved stereo frames (2 × frames floats).
using RenderFn = std::function<void(float* out, int64_t frames)>;

class RenderSlot : public RtSlot<RenderFn> {
 public:
  // Calls the closure, or writes silence without one.
  void render(float* out, int64_t frames) const {
    const auto fn = get();
    if (fn) (*fn)(out, frames);
    else std::fill(out, out + 2 * frames, 0.0f);
  }
};

}  // namespace pellavo
