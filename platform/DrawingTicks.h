#pragma once
// The drawing's ticks as the analyses the user started see them. Where the
// studio was designed, the drawing's tier takes a core from such an analysis
// the moment it wakes; a raised niceness on Linux only weighs shares, so a
// woken drawing (or one of its band workers) waits behind an analysis that
// holds the core, and on a machine short of cores the program misses frames
// while cores sit idle between the two. So while the drawing misses frame
// slots, an analysis job that comes up during a tick waits for the tick's end
// instead, never long: a machine with cores to spare misses nothing and never
// waits, and a starved analysis still gets its turn after each tick.

#include "platform/MediaClock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace pellavo {

class DrawingTicks {
 public:
  // How long a job waits at most for one tick to end.
  static constexpr double kLongestWait = 0.040;
  // Armed by a missed slot, until this long passes without another.
  static constexpr double kArmedFor = 5.0;

  DrawingTicks() = default;
  DrawingTicks(const DrawingTicks&) = delete;
  DrawingTicks& operator=(const DrawingTicks&) = delete;

  // The studio's drawing (the frame engine).
  // Process-wide: the drawing clock: the frame engine's one cadence, which every user-facing queue follows.
  static DrawingTicks& shared();

  // The drawing side: a tick begins, and it ends having run over
  // `missedSlots` slots of its frame grid (0 when it kept its time).
  void began();
  void ended(int64_t missedSlots);

  // The analysis side, as a job is dequeued: while armed and inside a tick,
  // waits for that tick to end or for kLongestWait. Returns the seconds it
  // waited, which the job counts in its own measured time.
  double yield();

  bool armed() const;
  // The MediaClock::now() at which the arming ends unless the drawing misses
  // another slot; none while it is not armed.
  std::optional<double> armedUntil() const;
  struct Yields {
    int64_t jobs = 0;       // jobs that waited
    double seconds = 0;     // their waits together
    int waitingNow = 0;
  };
  Yields yields() const;

 private:
  bool armedAt(double now) const;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  int inside_ = 0;        // ticks begun and not ended (one per engine drawing)
  uint64_t endedTicks_ = 0;
  std::optional<double> lastMiss_;
  Yields yields_;
  MediaClock::Waiter waiter_{lock_, wake_};  // so that a fake clock bounds the wait
};

}  // namespace pellavo
