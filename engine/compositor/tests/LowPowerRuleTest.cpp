#include "engine/compositor/LowPowerRule.h"

#include <gtest/gtest.h>

#include <optional>

namespace pellavo {
namespace {

using Switch = LowPowerRule::Switch;

// Feeds ticks of `ms` at `fps` from `clock` until `until` and returns the
// clock time of the first switch, if any; `clock` is left at the last tick.
std::optional<double> feed(LowPowerRule& rule, double& clock, double until, double ms, int fps,
                           Switch* seen = nullptr) {
  while (clock < until) {
    clock += 1.0 / fps;
    const Switch s = rule.judge(clock, ms, fps);
    if (s != Switch::none) {
      if (seen) *seen = s;
      return clock;
    }
  }
  return std::nullopt;
}

TEST(LowPowerRule, OverrunsStepDownAndRoomStepsBackUpWithHysteresis) {
  struct Case {
    int fps;
    double slowMs, fastMs;
  };
  for (const Case c : {Case{30, 40, 10}, Case{60, 20, 5}}) {
    SCOPED_TRACE(c.fps);
    LowPowerRule rule(100);
    double clock = 100;
    Switch seen = Switch::none;
    const auto down = feed(rule, clock, 140, c.slowMs, c.fps, &seen);
    ASSERT_TRUE(down);
    EXPECT_EQ(seen, Switch::toLowPower);
    EXPECT_TRUE(rule.lowPower());
    // Judging starts after four seconds, and the smoothed time needs more
    // than a second above the over threshold before it acts.
    EXPECT_GT(*down, 105.0);
    EXPECT_LT(*down, 108.0);

    // Room again: the way back takes more than ten seconds below the good
    // threshold, so it is far slower than the way down.
    const auto up = feed(rule, clock, *down + 60, c.fastMs, c.fps, &seen);
    ASSERT_TRUE(up);
    EXPECT_EQ(seen, Switch::toFull);
    EXPECT_FALSE(rule.lowPower());
    EXPECT_GT(*up - *down, 12.0);
  }
}

TEST(LowPowerRule, TimesBetweenTheThresholdsKeepTheCurrentMode) {
  LowPowerRule rule(0);
  double clock = 0;
  // 20 ms at 30 fps fits the frame: full quality stays.
  EXPECT_FALSE(feed(rule, clock, 60, 20, 30));
  EXPECT_FALSE(rule.lowPower());
  ASSERT_TRUE(feed(rule, clock, 120, 60, 30));
  ASSERT_TRUE(rule.lowPower());
  // Low power at 20 ms a tick is not room enough to go back.
  EXPECT_FALSE(feed(rule, clock, clock + 60, 20, 30));
  EXPECT_TRUE(rule.lowPower());
}

TEST(LowPowerRule, SettlingTimesAreNotJudgedAndOneStallIsCapped) {
  LowPowerRule rule(0);
  double clock = 0;
  // However slow, nothing in the first four seconds.
  EXPECT_FALSE(feed(rule, clock, 3.9, 500, 30));
  EXPECT_EQ(rule.frameMS(), 0);
  // A single stall counts as 200 ms at most.
  clock = 4.5;
  rule.judge(clock, 5000, 30);
  EXPECT_DOUBLE_EQ(rule.frameMS(), 200);
  const auto down = feed(rule, clock, 20, 200, 30);
  ASSERT_TRUE(down);
  // The two seconds after a switch are not judged, even at room to spare.
  const double before = rule.frameMS();
  EXPECT_FALSE(feed(rule, clock, *down + 1.9, 1, 30));
  EXPECT_EQ(rule.frameMS(), before);
}

}  // namespace
}  // namespace pellavo
