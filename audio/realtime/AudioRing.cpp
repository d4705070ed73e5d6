#include "audio/realtime/AudioRing.h"

#include <algorithm>
#include <cstring>

namespace pellavo {

namespace {
constexpr int64_t kSkipMargin = 4800;  // 100 ms beyond what a read needs
}

AudioRing::AudioRing(double seconds, double rate)
    : cap_(std::max<int64_t>(1, static_cast<int64_t>(seconds * rate))) {
  buf_.reset(new float[static_cast<size_t>(2 * cap_)]());
}

void AudioRing::dropUpTo(int64_t position) {
  int64_t seen = dropTo_.load(std::memory_order_relaxed);
  while (seen < position && !dropTo_.compare_exchange_weak(seen, position, std::memory_order_release)) {
  }
}

void AudioRing::write(const float* samples, int64_t n) {
  if (n <= 0) return;
  // Frames that the same write would overwrite again are not copied at all.
  if (n > cap_) {
    samples += 2 * (n - cap_);
    n = cap_;
  }
  const int64_t w = w_.load(std::memory_order_relaxed);
  // Acquire: the reader has finished copying every frame below r.
  const int64_t r = r_.load(std::memory_order_acquire);
  if (w + n - r > cap_) {
    dropUpTo(w);
    return;
  }
  int64_t pos = w;
  int64_t left = n;
  while (left > 0) {
    const int64_t slot = pos % cap_;
    const int64_t run = std::min(left, cap_ - slot);
    std::memcpy(buf_.get() + 2 * slot, samples, static_cast<size_t>(run) * 2 * sizeof(float));
    samples += 2 * run;
    pos += run;
    left -= run;
  }
  w_.store(w + n, std::memory_order_release);
}

void AudioRing::copyOut(float* into, int64_t from, int64_t count) const {
  while (count > 0) {
    const int64_t slot = from % cap_;
    const int64_t run = std::min(count, cap_ - slot);
    std::memcpy(into, buf_.get() + 2 * slot, static_cast<size_t>(run) * 2 * sizeof(float));
    into += 2 * run;
    from += run;
    count -= run;
  }
}

int64_t AudioRing::readPosition() const {
  return std::max(r_.load(std::memory_order_acquire), dropTo_.load(std::memory_order_acquire));
}

void AudioRing::read(float* into, int64_t n, int64_t keep) {
  if (n <= 0) return;
  // A negative cushion would hand out frames that were never written (or are
  // stale from the previous lap of the ring).
  keep = std::max<int64_t>(keep, 0);
  int64_t r = readPosition();
  // Acquire: the frames below w are in the buffer.
  const int64_t w = w_.load(std::memory_order_acquire);
  int64_t available = std::max<int64_t>(w - r, 0);
  if (n + keep + kSkipMargin < available) {
    r = w - (n + keep);
    available = n + keep;
  }
  const int64_t take = std::min(std::max<int64_t>(available - keep, 0), n);
  copyOut(into, r, take);
  // Release: the writer may reuse these frames only after the copy.
  r_.store(r + take, std::memory_order_release);
  if (take < n) std::memset(into + 2 * take, 0, static_cast<size_t>(n - take) * 2 * sizeof(float));
}

int64_t AudioRing::take(float* into, int64_t n) {
  if (n <= 0) return 0;
  const int64_t r = readPosition();
  const int64_t w = w_.load(std::memory_order_acquire);
  const int64_t count = std::clamp<int64_t>(w - r, 0, n);
  copyOut(into, r, count);
  r_.store(r + count, std::memory_order_release);
  if (count < n) std::memset(into + 2 * count, 0, static_cast<size_t>(n - count) * 2 * sizeof(float));
  return count;
}

void AudioRing::skipDropped() {
  const int64_t r = readPosition();
  // Release: nothing below r is read any more.
  if (r > r_.load(std::memory_order_relaxed)) r_.store(r, std::memory_order_release);
}

void AudioRing::clear() { dropUpTo(w_.load(std::memory_order_acquire)); }

int64_t AudioRing::available() const {
  const int64_t w = w_.load(std::memory_order_acquire);
  return std::max<int64_t>(w - readPosition(), 0);
}

}  // namespace pellavo
