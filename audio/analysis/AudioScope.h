#pragma once
// Every channel's scope tap, listed weakly: a channel that goes away drops
// out of the list at the next registration. The mix owns one and lists its
// channels' taps in it; the analysers on the engine's and the views' threads
// hold it while they read.

#include "audio/analysis/ScopeTap.h"

#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

class AudioScope {
 public:
  static constexpr double kActiveWindow = 0.3;  // seconds since a tap's last block

  // A new tap, already listed.
  std::shared_ptr<ScopeTap> makeTap();
  // Lists `tap` once: a tap listed again (a source's sound that rejoins the
  // mix) is not summed twice.
  void registerTap(const std::shared_ptr<ScopeTap>& tap);
  // Clears `dst` and sums the last n (at most 4096) samples of every tap
  // written in the last 0.3 s into it; returns how many taps contributed.
  int gather(int64_t n, float* dst);

 private:
  std::mutex lock_;
  std::vector<std::weak_ptr<ScopeTap>> taps_;
};

}  // namespace pellavo
