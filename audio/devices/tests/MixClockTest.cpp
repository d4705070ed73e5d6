#include "audio/devices/MixClock.h"

#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

TEST(MixClock, ThreadRendersInRealTimeAndStops) {
  MixClock clock;
  std::atomic<int> rendered{0};
  clock.setRender([&rendered](float*, int64_t) { ++rendered; });
  clock.start();
  clock.start();  // idempotent
  EXPECT_TRUE(clock.running());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (rendered.load() < 10 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  clock.stop();
  clock.stop();
  EXPECT_FALSE(clock.running());
  EXPECT_GE(rendered.load(), 10);
  const int after = rendered.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(rendered.load(), after);
}

}  // namespace
}  // namespace pellavo
