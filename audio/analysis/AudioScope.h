#pragma once
// Every channel's scope tap, listed weakly: a channel that goes away drops
// out of the list at the next registration.

#include "audio/analysis/ScopeTap.h"

#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

class AudioScope {
 public:
  static constexpr double kActiveWindow = 0.3;  // seconds since a tap's last block

  // Process-wide: a cross-thread exchange: the channels' real-time processing registers its taps and the scopes on the main thread read them, wherever either was made.
  static AudioScope& shared();

  // A new tap, already listed.
  std::shared_ptr<ScopeTap> makeTap();
  void registerTap(const std::shared_ptr<ScopeTap>& tap);
  // Clears `dst` and sums the last n (at most 4096) samples of every tap
  // written in the last 0.3 s into it; returns how many taps contributed.
  int gather(int64_t n, float* dst);

 private:
  std::mutex lock_;
  std::vector<std::weak_ptr<ScopeTap>> taps_;
};

}  // namespace pellavo
