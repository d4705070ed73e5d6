#include "audio/dsp/AudioRing.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pellavo {

namespace {
constexpr int64_t kSkipMargin = 4800;  // 100 ms beyond what a read needs
}

AudioRing::AudioRing(double seconds, double rate)
    : cap_(std::max<int64_t>(1, static_cast<int64_t>(seconds * rate))) {
  buf_.assign(static_cast<size_t>(2 * cap_), 0.0f);
}

void AudioRing::write(const float* samples, int64_t n) {
  if (n <= 0) return;
  std::lock_guard guard(lock_);
  // Frames that the same write would overwrite again are not copied at all.
  int64_t skip = n > cap_ ? n - cap_ : 0;
  int64_t pos = w_ + skip;
  int64_t left = n - skip;
  const float* src = samples + 2 * skip;
  while (left > 0) {
    const int64_t slot = pos % cap_;
    const int64_t run = std::min(left, cap_ - slot);
    std::memcpy(buf_.data() + 2 * slot, src, static_cast<size_t>(run) * 2 * sizeof(float));
    src += 2 * run;
    pos += run;
    left -= run;
  }
  w_ += n;
  if (w_ - r_ > cap_) r_ = w_ - cap_;
}

void AudioRing::copyOut(float* into, int64_t from, int64_t count) const {
  while (count > 0) {
    const int64_t slot = from % cap_;
    const int64_t run = std::min(count, cap_ - slot);
    std::memcpy(into, buf_.data() + 2 * slot, static_cast<size_t>(run) * 2 * sizeof(float));
    into += 2 * run;
    from += run;
    count -= run;
  }
}

void AudioRing::read(float* into, int64_t n, int64_t keep) {
  if (n <= 0) return;
  // A negative cushion would hand out frames that were never written (or are
  // stale from the previous lap of the ring).
  keep = std::max<int64_t>(keep, 0);
  int64_t take = 0;
  {
    std::lock_guard guard(lock_);
    int64_t available = w_ - r_;
    if (n + keep + kSkipMargin < available) {
      r_ = w_ - (n + keep);
      available = n + keep;
    }
    const int64_t readable = std::max<int64_t>(available - keep, 0);
    take = std::min(readable, n);
    copyOut(into, r_, take);
    r_ += take;
  }
  if (take < n) std::memset(into + 2 * take, 0, static_cast<size_t>(n - take) * 2 * sizeof(float));
}

void AudioRing::clear() {
  std::lock_guard guard(lock_);
  r_ = w_;
}

int64_t AudioRing::available() const {
  std::lock_guard guard(lock_);
  return w_ - r_;
}

}  // namespace pellavo
