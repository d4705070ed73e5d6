#pragma once
// A channel's tap for the sound scope: a ring of its latest processed sound
// folded to mono. One writer (the channel's processing thread); analysers on
// other threads read it without a lock, so the samples and both counters are
// atomics. A block overwritten while it is read disturbs one analysis at most.

#include <array>
#include <atomic>
#include <cstdint>

namespace pellavo {

class ScopeTap {
 public:
  static constexpr int64_t kSize = 4096;
  static constexpr int64_t kMask = kSize - 1;

  // Safe on a real-time thread.
  void write(const float* samples, int64_t frames) noexcept;
  // Adds the last n (at most kSize) samples into `dst`.
  void addLast(float* dst, int64_t n) const noexcept;

  int64_t written() const { return written_.load(std::memory_order_acquire); }
  // Media-clock seconds of the last write; 0 before the first.
  double lastWrite() const { return lastWrite_.load(std::memory_order_acquire); }

 private:
  std::array<std::atomic<float>, kSize> buf_{};
  std::atomic<int64_t> written_{0};
  std::atomic<double> lastWrite_{0.0};
};

}  // namespace pellavo
