#include "platform/MediaClock.h"

#include <time.h>

namespace pellavo {

std::atomic<const MediaClock::Source*> MediaClock::source_{nullptr};

double MediaClock::now() {
  if (const Source* s = source_.load(std::memory_order_acquire)) return s->now();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void MediaClock::install(const Source* source) { source_.store(source, std::memory_order_release); }

}  // namespace pellavo
