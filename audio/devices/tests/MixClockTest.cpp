#include "audio/devices/MixClock.h"

#include "platform/MediaClock.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>

namespace pellavo {
namespace {

TEST(MixClock, CatchUpTable) {
  // Each step moves the fake clock by `advanceMs` since the previous tick and
  // ticks once; `blocks` is how many 10 ms blocks that tick renders.
  struct Step {
    const char* name;
    double advanceMs;
    int blocks;
  } steps[] = {
      {"first tick renders the block due now", 0, 1},
      {"5 ms later nothing is due", 5, 0},
      {"10 ms after the block one more", 5, 1},
      {"held up 50 ms: every block that fell due", 50, 5},
      {"on time again", 10, 1},
      {"held up 300 ms: one block, the rest dropped", 300, 1},
      {"and it carries on from there", 10, 1},
      {"exactly 200 ms late still catches up", 200 + 10, 21},
  };
  FakeMediaClock time(1000.0);
  MixClock clock;
  int rendered = 0;
  clock.setRender([&rendered](float* out, int64_t frames) {
    EXPECT_EQ(frames, 480);
    out[0] = 0;
    ++rendered;
  });
  clock.resetDue();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    time.advance(s.advanceMs / 1000.0);
    rendered = 0;
    clock.tick();
    EXPECT_EQ(rendered, s.blocks);
  }
}

TEST(MixClock, ThreadFollowsTheFakeClockAndStops) {
  FakeMediaClock time(1000.0);
  MixClock clock;
  std::atomic<int> rendered{0};
  clock.setRender([&rendered](float*, int64_t) { ++rendered; });
  clock.start();
  clock.start();  // idempotent
  EXPECT_TRUE(clock.running());
  // The thread wakes every 5 ms from the start and renders the blocks due at
  // 0, 10, 20 … ms, each only once the fake clock has reached it (steps land
  // off the deadlines, as float sums do).
  struct Step {
    double advanceMs;
    int total;
  } steps[] = {{0.1, 0}, {5, 1}, {90, 10}, {10, 11}, {30, 14}};
  for (const auto& s : steps) {
    time.advance(s.advanceMs / 1000.0);
    if (s.total > 0) {
      EXPECT_TRUE(test::waitUntil([&] { return rendered.load() >= s.total; })) << s.advanceMs;
    }
    EXPECT_EQ(rendered.load(), s.total) << s.advanceMs;
  }
  clock.stop();
  clock.stop();
  EXPECT_FALSE(clock.running());
  time.advance(1.0);  // the thread has ended: nothing renders any more
  EXPECT_EQ(rendered.load(), 14);
}

TEST(MixClock, ThreadRendersOnTheRealClock) {
  MixClock clock;
  std::atomic<int> rendered{0};
  clock.setRender([&rendered](float*, int64_t) { ++rendered; });
  clock.start();
  EXPECT_TRUE(test::waitUntil([&] { return rendered.load() >= 10; }));
  clock.stop();
  EXPECT_FALSE(clock.running());
}

}  // namespace
}  // namespace pellavo
