#include "audio/devices/MixClock.h"

#include "platform/MediaClock.h"

#include <pthread.h>

#include <cmath>
#include <time.h>

namespace pellavo {

namespace {
int64_t nowNs() { return std::llround(MediaClock::now() * 1e9); }
}

MixClock::~MixClock() { stop(); }

void MixClock::start() {
  std::lock_guard guard(control_);
  if (thread_.joinable()) return;
  stopping_ = false;
  resetDue();
  thread_ = std::thread([this] { run(); });
}

void MixClock::stop() {
  std::lock_guard guard(control_);
  if (!thread_.joinable()) return;
  stopping_ = true;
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
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (!stopping_.load(std::memory_order_acquire)) {
    next.tv_nsec += kTickNs;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {}
    if (stopping_.load(std::memory_order_acquire)) break;
    tick();
    // After a long stall the deadlines restart from now instead of racing to catch up.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - next.tv_sec) * 1'000'000'000LL + (now.tv_nsec - next.tv_nsec) > kDropAfterNs) next = now;
  }
}

}  // namespace pellavo
