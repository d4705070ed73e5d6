#include "platform/MediaClock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

namespace pellavo {

namespace {

double monotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Guards the waiter list and the epochs. Lock order: this lock, then a
// waiter's own mutex; a waiter never registers while holding its mutex.
// Both outlive the exit handlers: a queue thread still running while the
// process exits unregisters its waiter after static objects are destroyed.
// Process-wide: the media clock's waiters and their lock, outliving the exit handlers.
std::mutex& registryLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Process-wide: for the same reason as above.
std::vector<MediaClock::Waiter*>& waiters() {
  static auto* list = new std::vector<MediaClock::Waiter*>;
  return *list;
}

}  // namespace

// Epochs are never freed: a real-time reader may still hold an old one, and
// there is one per install (a few per test).
std::atomic<const MediaClock::Epoch*> MediaClock::epoch_{[] {
  static const Epoch real{nullptr, 0.0};
  return &real;
}()};

double MediaClock::now() {
  const Epoch* e = epoch_.load(std::memory_order_acquire);
  return e->source ? e->source->now() : monotonic();
}

double MediaClock::timeline() {
  const Epoch* e = epoch_.load(std::memory_order_acquire);
  return (e->source ? e->source->now() : monotonic()) + e->shift;
}

void MediaClock::install(const Source* source) {
  {
    std::lock_guard guard(registryLock());
    static auto* epochs = new std::deque<Epoch>;
    const double at = timeline();
    epochs->push_back({source, at - (source ? source->now() : monotonic())});
    epoch_.store(&epochs->back(), std::memory_order_release);
  }
  moved();
}

void MediaClock::moved() {
  std::lock_guard guard(registryLock());
  for (Waiter* w : waiters()) {
    // Taking the waiter's mutex orders this wake-up after its last look at
    // the clock: it either sees the new time or is already waiting.
    { std::lock_guard waiterGuard(w->lock_); }
    w->wake_.notify_all();
  }
}

MediaClock::Waiter::Waiter(std::mutex& lock, std::condition_variable& wake) : lock_(lock), wake_(wake) {
  std::lock_guard guard(registryLock());
  waiters().push_back(this);
}

MediaClock::Waiter::~Waiter() {
  std::lock_guard guard(registryLock());
  auto& list = waiters();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void MediaClock::waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& guard, double deadline) {
  const Epoch* e = epoch_.load(std::memory_order_acquire);
  if (e->source) {
    // A fake moves only when told to, and then wakes its waiters.
    wake.wait(guard);
    return;
  }
  // Capped so that a far deadline cannot overflow the conversion; callers re-check.
  const double left = std::min(deadline - (monotonic() + e->shift), 3600.0);
  if (!(left > 0)) return;
  // steady_clock is CLOCK_MONOTONIC: an absolute deadline on the same clock.
  wake.wait_until(guard, std::chrono::steady_clock::now() +
                             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(left)));
}

}  // namespace pellavo
