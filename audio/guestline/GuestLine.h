#pragma once
// A remote guest's audio line as the engine sees it: the guest's processed
// sound, the mix-minus the engine writes back, and the two flags that route
// it. The guests subsystem builds on this.

#include "audio/devices/AudioInput.h"
#include "audio/realtime/AudioRing.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>

namespace pellavo {

// Wakes the reader of a guest's mix-minus after a write. Writes that come
// before the reader wakes fold into one signal: the reader takes everything
// waiting in the ring anyway, and a count that only grew would overflow the
// semaphore after hours of blocks nobody waited for.
class WakeSignal {
 public:
  void signal() noexcept {  // real-time safe: no allocation, no lock
    if (!pending_.exchange(true, std::memory_order_acq_rel)) sem_.release();
  }
  void wait() {
    sem_.acquire();
    pending_.exchange(false, std::memory_order_acq_rel);  // pairs with the writer: its ring write is seen after this
  }
  template <class Rep, class Period>
  bool waitFor(const std::chrono::duration<Rep, Period>& limit) {
    if (!sem_.try_acquire_for(limit)) return false;
    pending_.exchange(false, std::memory_order_acq_rel);  // pairs with the writer: its ring write is seen after this
    return true;
  }

 private:
  std::atomic<bool> pending_{false};
  std::binary_semaphore sem_{0};
};

// One remote guest's sound in both directions.
struct GuestLine {
  std::shared_ptr<AudioInput> input;  // the guest's decoded, processed sound
  // The guest's mix-minus, written by the engine once per mixed block.
  std::shared_ptr<AudioRing> toGuest = std::make_shared<AudioRing>(1, 48000);
  WakeSignal wake;                // signalled after each write to toGuest
  int slot = 0;                   // stage slot; the guest's key in the talk levels
  std::atomic<bool> onAir{false};  // heard in the program
  std::atomic<bool> talk{false};   // in backstage talk with the host
};

}  // namespace pellavo
