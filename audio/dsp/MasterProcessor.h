#pragma once
// The program's master chain: gain (or mute), a peak limiter at -1 dBFS, and
// the master meters. Run by the real-time mix on the summed program.

#include <atomic>
#include <cstdint>

namespace pellavo {

class MasterProcessor {
 public:
  static constexpr float kCeiling = 0.8912509f;  // -1 dBFS

  MasterProcessor() = default;
  MasterProcessor(const MasterProcessor&) = delete;
  MasterProcessor& operator=(const MasterProcessor&) = delete;

  std::atomic<float> gainDb{0};
  std::atomic<bool> muted{false};
  std::atomic<bool> limiter{true};
  std::atomic<float> peakDb{-90};
  std::atomic<float> reductionDb{0};
  float gain = 1;  // the limiter's current gain; mix thread only
  float peakHold = 0;

  // n interleaved stereo frames in place. Real-time safe.
  void process(float* samples, int64_t n);
};

}  // namespace pellavo
