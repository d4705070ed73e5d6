#pragma once
// What the audio engine needs of the remote guests: a guest's audio line and
// the shared state of who is talking. The guests subsystem builds on these.

#include "audio/devices/AudioInput.h"
#include "audio/dsp/AudioRing.h"
#include "audio/dsp/SpinLock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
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
  WakeSignal wake;                           // signalled after each write to toGuest
  int slot = 0;                              // stage slot; the guest's key in the talk levels
  SpinLock lock;                             // guards the two flags
  bool onAir = false;                        // heard in the program
  bool talk = false;                         // in backstage talk with the host

  bool isOnAir() {
    std::lock_guard guard(lock);
    return onAir;
  }
  bool inTalk() {
    std::lock_guard guard(lock);
    return talk;
  }
};

// Who is talking: the host (key 0) or a guest (its slot). Updated by the
// real-time mix once per block.
class GuestTalk {
 public:
  struct Level {
    int key = 0;
    float level = 0;  // RMS of the block
  };
  static constexpr int64_t kHoldFrames = 14400;  // 0.3 s at 48 kHz
  static constexpr float kSilence = 0.01f;

  static GuestTalk& shared();

  // Picks the loudest pair above the silence level (the first of equal
  // maxima) and makes it current once it has been the candidate for 0.3 s.
  // Real-time safe.
  void update(const Level* levels, int count, int64_t frames);

  SpinLock lock;
  bool privateTalk = false;  // the host talks privately with the guests in talk
  int current = 0;
  int candidate = -1;
  int64_t held = 0;

  bool isPrivate() {
    std::lock_guard guard(lock);
    return privateTalk;
  }
};

}  // namespace pellavo
