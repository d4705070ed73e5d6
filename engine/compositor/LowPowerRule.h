#pragma once
// When the engine drops to low power and when it comes back: a smoothed tick
// time judged against the frame budget, with a short trigger for overruns
// (one second above the over threshold) and a long one for recovery (ten
// seconds below the good threshold), so that a machine on the edge does not
// flip every few frames. Pure: fed the clock and each tick's time, so the
// engine, its benches and tests share the one rule.

#include <optional>

namespace pellavo {

class LowPowerRule {
 public:
  enum class Switch { none, toLowPower, toFull };

  explicit LowPowerRule(double startedAt = 0) : startedAt_(startedAt) {}

  // One drawing tick that took `tickMs`, judged at media-clock time `now`.
  Switch judge(double now, double tickMs, int fps);

  bool lowPower() const { return lowPower_; }
  double frameMS() const { return frameMS_; }
  double startedAt() const { return startedAt_; }

 private:
  double startedAt_ = 0;
  double frameMS_ = 0;
  std::optional<double> goodSince_, overSince_;
  double switchedAt_ = 0;
  bool lowPower_ = false;
};

}  // namespace pellavo
