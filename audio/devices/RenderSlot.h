#pragma once
// The render closure of an output or the mix clock: set by its owner, called
// by one audio thread through the real-time value slot.

#include "audio/realtime/RtSlot.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace pellavo {

// Fills `frames` interleaved stereo frames (2 × frames floats).
using RenderFn = std::function<void(float* out, int64_t frames)>;

class RenderSlot {
 public:
  // Owner thread. An empty closure clears the slot.
  void set(RenderFn fn) {
    if (fn) slot_.set(std::move(fn));
    else slot_.clear();
  }

  // The closure for one call, empty without one. Real-time safe.
  RtSlot<RenderFn>::Read get() const { return slot_.read(); }

  // Calls the closure, or writes silence without one. Real-time safe.
  void render(float* out, int64_t frames) const {
    const auto fn = slot_.read();
    if (fn) (*fn)(out, frames);
    else std::fill(out, out + 2 * frames, 0.0f);
  }

 private:
  RtSlot<RenderFn> slot_;
};

}  // namespace pellavo
