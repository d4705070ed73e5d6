#pragma once
// A channel's tap for the sound scope. The processing thread writes every
// processed block into it; the scope itself (reading, drawing, the registry of
// taps) comes with the audio analysis. For now a tap only remembers when it
// last received a block.

#include <atomic>
#include <cstdint>

namespace pellavo {

class ScopeTap {
 public:
  // Safe on a real-time thread.
  void write(const float* samples, int64_t frames) noexcept;
  // Media-clock seconds of the last write; 0 before the first.
  double lastWrite() const { return lastWrite_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> lastWrite_{0.0};
};

}  // namespace pellavo
