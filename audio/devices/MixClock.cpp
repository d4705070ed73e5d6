#include "audio/devices/MixClock.h"

#include "platform/MediaClock.h"

#include <pthread.h>

#include <cmath>

namespace pellavo {

namespace {
// The timeline, not now(): it does not jump when a test installs a fake clock.
int64_t nowNs() { return std::llround(MediaClock::timeline() * 1e9); }
}  // namespace

MixClock::~MixClock() { stop(); }

void MixClock::start() {
  std::lock_guard guard(control_);
  if (thread_.joinable()) return;
  {
    std::lock_guard waitGuard(waitLock_);
    stopping_ = false;
  }
  resetDue();
  next_ = due_;
  thread_ = std::thread([this] { run(); });
}

void MixClock::stop() {
  std::lock_guard guard(control_);
  if (!thread_.joinable()) return;
  {
    std::lock_guard waitGuard(waitLock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool MixClock::running() const {
  std::lock_guard guard(control_);
  return thread_.joinable();
}

void MixClock::resetDue() { due_ = nowNs(); }

void MixClock::tick() {
  const int64_t now = nowNs();
  if (now > due_ + kDropAfterNs) due_ = now;
  else if (now < due_) return;
  do {
    due_ += kBlockNs;
    if (const auto fn = render_.get()) (*fn)(out_, kBlockFrames);
  } while (now >= due_);
}

void MixClock::run() {
  pthread_setname_np(pthread_self(), "mix-clock");
  MediaClock::Waiter waiter(waitLock_, wake_);
  int64_t next = next_;
  std::unique_lock guard(waitLock_);
  for (;;) {
    next += kTickNs;
    while (!stopping_ && nowNs() < next) MediaClock::waitUntil(wake_, guard, static_cast<double>(next) * 1e-9);
    if (stopping_) return;
    guard.unlock();
    tick();
    guard.lock();
    // After a long stall the deadlines restart from now instead of racing to catch up.
    const int64_t now = nowNs();
    if (now - next > kDropAfterNs) next = now;
  }
}

}  // namespace pellavo
