#pragma once
// The mix's own clock for when no output device pulls the mix: a dedicated
// thread wakes every 5 ms on absolute deadlines of the media clock and renders
// every 10 ms block that has fallen due. Short delays are caught up; after a
// long one (over 200 ms, as after a suspend) the missed blocks are dropped.
// With a FakeMediaClock installed, the thread renders only as the fake moves.

#include "audio/devices/RenderSlot.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pellavo {

class MixClock {
 public:
  static constexpr int64_t kBlockFrames = 480;
  static constexpr int64_t kBlockNs = 10'000'000;
  static constexpr int64_t kTickNs = 5'000'000;
  static constexpr int64_t kDropAfterNs = 200'000'000;

  MixClock() = default;
  ~MixClock();
  MixClock(const MixClock&) = delete;
  MixClock& operator=(const MixClock&) = delete;

  // Both idempotent; owner thread.
  void start();
  void stop();
  bool running() const;

  void setRender(RenderFn fn) { render_.set(std::move(fn)); }

  // One tick at the media clock's current time; the clock thread runs it,
  // tests may call it directly after resetDue(). Never locks or allocates.
  void tick();
  // The next block falls due now.
  void resetDue();

 private:
  void run();

  RenderSlot render_;
  int64_t due_ = 0;   // MediaClock::timeline() nanoseconds; clock thread only
  int64_t next_ = 0;  // the thread's next wake-up, set at start so that it does not depend on when the thread runs
  float out_[2 * kBlockFrames] = {};
  mutable std::mutex control_;
  std::thread thread_;
  // The thread's wait between ticks; stopping_ is guarded by waitLock_.
  std::mutex waitLock_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace pellavo
