#include "engine/compositor/LowPowerRule.h"

#include <algorithm>

namespace pellavo {

LowPowerRule::Switch LowPowerRule::judge(double now, double tickMs, int fps) {
  // The first seconds of an engine and those after a switch are settling
  // (caches, a new level's first frames): neither measured nor judged.
  if (now - startedAt_ <= 4 || now - switchedAt_ <= 2) return Switch::none;
  // One stall (a long GPU wait, a blocked queue) must not own the average.
  const double sample = std::min(tickMs, 200.0);
  frameMS_ = frameMS_ == 0 ? sample : 0.08 * sample + 0.92 * frameMS_;
  const double k = 30.0 / std::max(fps, 1);
  const double good = 14 * k, over = 26 * k;
  if (frameMS_ < good) {
    if (!goodSince_) goodSince_ = now;
  } else {
    goodSince_.reset();
  }
  if (frameMS_ > over) {
    if (!overSince_) overSince_ = now;
  } else {
    overSince_.reset();
  }
  if (lowPower_) {
    if (frameMS_ < good && goodSince_ && now - *goodSince_ > 10) {
      lowPower_ = false;
      switchedAt_ = now;
      goodSince_.reset();
      return Switch::toFull;
    }
  } else if (frameMS_ > over && overSince_ && now - *overSince_ > 1) {
    lowPower_ = true;
    switchedAt_ = now;
    overSince_.reset();
    return Switch::toLowPower;
  }
  return Switch::none;
}

}  // namespace pellavo
