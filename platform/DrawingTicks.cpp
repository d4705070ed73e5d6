/*
 * Counts running and finished ticks under one mutex and delays analysis jobs after a recent miss.
 * ended() records the miss and wakes sleepers; yield() sleeps until the finished count changes or
 * its deadline passes. An unmatched began() leaves inside_ above zero, so armed jobs would wait
 * with no tick running.
 */
#include "platform/DrawingTicks.h"

namespace pellavo {

DrawingTicks& DrawingTicks::shared() {
  // Never destroyed: queue threads may still yield while the process exits.
  static auto* ticks = new DrawingTicks;
  return *ticks;
}

void DrawingTicks::began() {
  std::lock_guard guard(lock_);
  inside_ += 1;
}

void DrawingTicks::ended(int64_t missedSlots) {
  const double now = MediaClock::now();
  {
    std::lock_guard guard(lock_);
    if (inside_ > 0) inside_ -= 1;
    endedTicks_ += 1;
    if (missedSlots > 0) lastMiss_ = now;
  }
  wake_.notify_all();
}

// The caller holds lock_. A miss at 100 arms from 100 up to, but not including, 105; a clock set
// back to 99 reads as unarmed.
bool DrawingTicks::armedAt(double now) const {
  return lastMiss_ && now - *lastMiss_ < kArmedFor && now >= *lastMiss_;
}

bool DrawingTicks::armed() const {
  const double now = MediaClock::now();
  std::lock_guard guard(lock_);
  return armedAt(now);
}

std::optional<double> DrawingTicks::armedUntil() const {
  const double now = MediaClock::now();
  std::lock_guard guard(lock_);
  if (!armedAt(now)) return std::nullopt;
  return *lastMiss_ + kArmedFor;
}

double DrawingTicks::yield() {
  const double start = MediaClock::now();
  std::unique_lock guard(lock_);
  if (inside_ == 0 || !armedAt(start)) return 0;
  // With two ticks inside, the first to end changes this count and releases the job.
  const uint64_t tick = endedTicks_;
  const double deadline = MediaClock::timeline() + kLongestWait;
  yields_.waitingNow += 1;
  while (endedTicks_ == tick && MediaClock::timeline() < deadline) MediaClock::waitUntil(wake_, guard, deadline);
  yields_.waitingNow -= 1;
  const double waited = MediaClock::now() - start;
  yields_.jobs += 1;
  yields_.seconds += waited;
  return waited;
}

DrawingTicks::Yields DrawingTicks::yields() const {
  std::lock_guard guard(lock_);
  return yields_;
}

}  // namespace pellavo
