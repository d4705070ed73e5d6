/*
 * Keeps weak references to the taps and sums the recently written ones into one mono window.
 */
#include "audio/analysis/AudioScope.h"

#include "platform/MediaClock.h"

#include <algorithm>

namespace pellavo {

std::shared_ptr<ScopeTap> AudioScope::makeTap() {
  auto tap = std::make_shared<ScopeTap>();
  registerTap(tap);
  return tap;
}

void AudioScope::registerTap(const std::shared_ptr<ScopeTap>& tap) {
  std::lock_guard hold(lock_);
  std::erase_if(taps_, [](const std::weak_ptr<ScopeTap>& t) { return t.expired(); });
  if (std::ranges::any_of(taps_, [&tap](const std::weak_ptr<ScopeTap>& t) { return t.lock() == tap; })) return;
  taps_.push_back(tap);
}

int AudioScope::gather(int64_t n, float* dst) {
  n = std::clamp<int64_t>(n, 0, ScopeTap::kSize);
  std::fill(dst, dst + n, 0.0f);
  const double now = MediaClock::now();
  std::vector<std::shared_ptr<ScopeTap>> live;
  {
    // The lock covers only the copying; the strong references keep each tap alive while it is read
    // outside it.
    std::lock_guard hold(lock_);
    live.reserve(taps_.size());
    for (const auto& t : taps_)
      if (auto tap = t.lock()) live.push_back(std::move(tap));
  }
  int count = 0;
  for (const auto& tap : live) {
    // An unwritten tap reports time 0, which could look recent on a clock near zero.
    if (tap->written() == 0 || now - tap->lastWrite() >= kActiveWindow) continue;
    tap->addLast(dst, n);
    ++count;
  }
  return count;
}

}  // namespace pellavo
