#include "audio/realtime/AudioRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellavo {
namespace {

// Frame i carries the value i on the left and -i on the right.
std::vector<float> ramp(int64_t from, int64_t frames) {
  std::vector<float> v(static_cast<size_t>(2 * frames));
  for (int64_t i = 0; i < frames; ++i) {
    v[2 * i] = float(from + i);
    v[2 * i + 1] = -float(from + i);
  }
  return v;
}

struct ReadCase {
  const char* name;
  int64_t cap;
  int64_t written;   // frames 0 … written-1, in one write
  int64_t read;      // frames asked for
  int64_t keep;
  int64_t firstValue;  // value of the first frame handed out, -1 for silence
  int64_t sound;       // frames of sound before the silence
  int64_t leftAfter;   // frames still waiting afterwards
};

TEST(AudioRing, ReadsTable) {
  const ReadCase cases[] = {
      // A block longer than the ring leaves its newest frames (the cushion
      // keeps the read from skipping ahead, so the oldest kept frame shows).
      {"overrun keeps newest", 48000, 60000, 480, 47520, 12000, 480, 47520},
      {"shortfall is silence", 48000, 200, 480, 0, 0, 200, 0},
      {"far behind skips ahead", 48000, 10000, 480, 0, 10000 - 480, 480, 0},
      {"cushion is left behind", 48000, 1000, 480, 600, 0, 400, 600},
      {"cushion larger than content", 48000, 300, 480, 600, -1, 0, 300},
      // A negative cushion must not hand out frames that were never written.
      {"negative keep acts as none", 48000, 200, 480, -5000, 0, 200, 0},
      {"skip-ahead honours the cushion", 96000, 20000, 480, 960, 20000 - 480 - 960, 480, 960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioRing ring(double(c.cap) / 48000.0, 48000);
    ASSERT_EQ(ring.capacity(), c.cap);
    const auto data = ramp(0, c.written);
    ring.write(data.data(), c.written);
    std::vector<float> out(static_cast<size_t>(2 * c.read), 99.0f);
    ring.read(out.data(), c.read, c.keep);
    for (int64_t i = 0; i < c.read; ++i) {
      if (i < c.sound) {
        ASSERT_EQ(out[2 * i], float(c.firstValue + i)) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], -float(c.firstValue + i)) << "frame " << i;
      } else {
        ASSERT_EQ(out[2 * i], 0.0f) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], 0.0f) << "frame " << i;
      }
    }
    EXPECT_EQ(ring.available(), c.leftAfter);
  }
}

TEST(AudioRing, StreamsAcrossTheWrapWithoutLoss) {
  AudioRing ring(0.01, 48000);  // 480 frames
  int64_t next = 0;
  int64_t expected = 0;
  for (int block = 0; block < 50; ++block) {
    const int64_t n = 37 + block % 90;
    const auto data = ramp(next, n);
    ring.write(data.data(), n);
    next += n;
    std::vector<float> out(static_cast<size_t>(2 * n));
    ring.read(out.data(), n, 0);
    for (int64_t i = 0; i < n; ++i) ASSERT_EQ(out[2 * i], float(expected + i));
    expected += n;
  }
}

// The writer never takes frames from under the reader: a block without room
// is dropped, and so is what waited before it, so that the reader goes on
// with the next block instead of playing old sound up to a hole.
TEST(AudioRing, AWriteWithoutRoomDropsWhatWaitedAndTheNextWriteFollows) {
  AudioRing ring(0.01, 48000);  // 480 frames
  const auto first = ramp(1, 400);
  ring.write(first.data(), 400);
  const auto late = ramp(401, 100);
  ring.write(late.data(), 100);  // 500 > 480: no room
  EXPECT_EQ(ring.available(), 0);
  std::vector<float> out(2 * 400, 5.0f);
  EXPECT_EQ(ring.take(out.data(), 400), 0);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  const auto next = ramp(501, 300);
  ring.write(next.data(), 300);
  ASSERT_EQ(ring.take(out.data(), 400), 300);
  EXPECT_EQ(out[0], 501.0f);
  EXPECT_EQ(out[2 * 299 + 1], -800.0f);
  EXPECT_EQ(out[2 * 300], 0.0f);
}

// A reader that reads only once a block waits (the guest's device thread)
// saw nothing after an overrun, and the writer, finding no room, dropped
// every later block: the ring stayed silent for good.
TEST(AudioRing, AReaderThatWaitsForABlockResumesAfterAnOverrun) {
  AudioRing ring(0.01, 48000);  // 480 frames
  const auto block = ramp(1, 160);
  for (int i = 0; i < 4; ++i) ring.write(block.data(), 160);  // the fourth overruns
  EXPECT_EQ(ring.available(), 0);
  ring.skipDropped();
  for (int i = 0; i < 3; ++i) {
    const auto next = ramp(1000 + 160 * i, 160);
    ring.write(next.data(), 160);
    ASSERT_EQ(ring.available(), 160 * (i + 1)) << "write " << i;
  }
  std::vector<float> out(2 * 480);
  ASSERT_EQ(ring.take(out.data(), 480), 480);
  EXPECT_EQ(out[0], 1000.0f);
  EXPECT_EQ(out[2 * 479], 1479.0f);
  ring.skipDropped();  // nothing dropped: nothing moves
  ring.write(block.data(), 160);
  EXPECT_EQ(ring.available(), 160);
}

TEST(AudioRing, ClearDropsWaitingSound) {
  AudioRing ring(1, 48000);
  const auto data = ramp(1, 100);
  ring.write(data.data(), 100);
  ring.clear();
  std::vector<float> out(200, 5.0f);
  ring.read(out.data(), 100, 0);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  ring.write(data.data(), 10);
  EXPECT_EQ(ring.available(), 10);
}

}  // namespace
}  // namespace pellavo
