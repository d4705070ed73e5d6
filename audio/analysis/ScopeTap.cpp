/*
 * Folds interleaved stereo into a mono ring and adds its newest samples to a caller's buffer.
 */
#include "audio/analysis/ScopeTap.h"

#include "platform/MediaClock.h"

namespace pellavo {

void ScopeTap::write(const float* samples, int64_t frames) noexcept {
  const int64_t w = written_.load(std::memory_order_relaxed);
  for (int64_t i = 0; i < frames; ++i)
    buf_[(w + i) & kMask].store((samples[2 * i] + samples[2 * i + 1]) * 0.5f, std::memory_order_relaxed);
  // Released after the samples, so a reader that sees the new count also sees them stored.
  written_.store(w + frames, std::memory_order_release);
  lastWrite_.store(MediaClock::now(), std::memory_order_release);
}

void ScopeTap::addLast(float* dst, int64_t n) const noexcept {
  const int64_t w = written();
  for (int64_t j = 0; j < n; ++j) dst[j] += buf_[(w - n + j) & kMask].load(std::memory_order_relaxed);
}

}  // namespace pellavo
