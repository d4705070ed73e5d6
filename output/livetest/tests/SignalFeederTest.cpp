// The self-test's picture feeder on a fake clock, into a real encoder: ticks
// that run late, a short stall and a long one.

#include "output/encoder/LiveEncoder.h"
#include "output/encoder/tests/RecordingSink.h"
#include "output/livetest/SignalFeeder.h"
#include "platform/MediaClock.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pellavo {
namespace {

// A steady source offers a picture for every slot of the frame grid, and each
// is encoded on its slot: late ticks lose nothing, a tick after a short stall
// catches up the grid it missed, and a long stall gives up only the oldest.
// The run ends after its number of frames, however long the clock runs on.
TEST(SignalFeeder, EverySlotGetsOnePictureAndEveryPictureIsEncoded) {
  FakeMediaClock clock;
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({{320, 180, 30, 600, 128}});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  const double t0 = clock.now();
  SignalFeeder feeder(encoder, TestPicture::Options{true, false, 320, 180}, 1.0 / 30, 60);
  ASSERT_EQ(feeder.t0(), t0);

  struct Step {
    double frames;    // where the clock goes, in frames since the start
    int64_t offered;  // pictures offered by then
  };
  std::vector<Step> steps;
  // Ticks late by up to 0.7 of a frame, in a pattern that repeats (a tick
  // set exactly onto its deadline may stop a hair short of it).
  const double late[] = {0.02, 0.3, 0.7, 0.1, 0.5, 0.05};
  for (int k = 1; k <= 29; ++k) steps.push_back({k + late[k % 6], k + 1});
  steps.push_back({33.2, 34});  // three deadlines missed: grid 30 to 33 at once
  steps.push_back({44.0, 38});  // ten missed: grid 41 to 44; 34 to 40 are given up
  for (int k = 45; k <= 59; ++k) steps.push_back({k + 0.2, k - 6});
  steps.push_back({75, 53});  // past the run's 60 frames: nothing more

  ASSERT_TRUE(test::waitUntil([&] { return feeder.offered() == 1; }));
  for (const Step& s : steps) {
    // Everything offered is encoded before the clock moves on, as a machine
    // that keeps up would, so the in-flight cap never comes into it.
    ASSERT_TRUE(test::waitUntil([&] { return encoder->encodedFrames() == feeder.offered(); })) << s.frames;
    clock.set(t0 + s.frames / 30);
    EXPECT_TRUE(test::waitUntil([&] { return feeder.offered() == s.offered; }))
        << "at " << s.frames << " frames: " << feeder.offered() << " offered, " << s.offered << " expected";
  }
  feeder.cancel();
  EXPECT_EQ(feeder.offered(), 53);
  encoder->stop();

  std::vector<int> grid;
  for (int k = 0; k <= 33; ++k) grid.push_back(k);
  for (int k = 41; k <= 59; ++k) grid.push_back(k);
  const auto video = sink->video();
  ASSERT_EQ(video.size(), grid.size());
  for (size_t i = 0; i < grid.size(); ++i)
    EXPECT_EQ(video[i].timestamp, static_cast<uint32_t>(std::lround(grid[i] * 1000.0 / 30))) << i;
  encoder->close();
}

}  // namespace
}  // namespace pellavo
