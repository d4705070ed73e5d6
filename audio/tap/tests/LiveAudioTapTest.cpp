#include "audio/tap/LiveAudioTap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

using namespace pellavo;

namespace {

// Interleaved frames whose samples count up from `first`, so order and losses show.
std::vector<float> ramp(int64_t frames, float first) {
  std::vector<float> v(2 * frames);
  std::iota(v.begin(), v.end(), first);
  return v;
}

}  // namespace

TEST(LiveAudioTap, IdleWithoutReaders) {
  LiveAudioTap tap;
  const auto block = ramp(512, 1);
  tap.write(block.data(), 512);
  EXPECT_FALSE(tap.active());

  const int id = tap.addReader();
  EXPECT_TRUE(tap.active());
  EXPECT_EQ(tap.available(id), 0);  // nothing was kept for readers to come
  tap.removeReader(id);
  EXPECT_FALSE(tap.active());
  tap.write(block.data(), 512);
  EXPECT_EQ(tap.available(id), 0);
}

TEST(LiveAudioTap, SampleCountsAndOverflow) {
  struct Case { std::vector<int64_t> writes; int64_t expected; };
  const Case cases[] = {
      {{1024}, 1024},
      {{480, 480, 480}, 1440},
      {{150000}, 144000},  // 300,000 samples: the ring keeps 3 s
      // A block that finds no room is lost, and so is what waited before it:
      // the reader goes on with the next block, without a hole in the middle.
      {{100000, 100000}, 0},
      {{100000, 100000, 480}, 480},
  };
  for (const Case& c : cases) {
    LiveAudioTap tap;
    const int id = tap.addReader();
    for (int64_t n : c.writes) {
      const auto block = ramp(n, 0);
      tap.write(block.data(), n);
    }
    EXPECT_EQ(tap.available(id), c.expected);
  }
}

TEST(LiveAudioTap, OverflowedReaderGetsTheNewestThreeSeconds) {
  LiveAudioTap tap;
  const int id = tap.addReader();
  const auto block = ramp(150000, 0);
  tap.write(block.data(), 150000);
  std::vector<float> out(2 * 144000);
  tap.read(id, out.data(), 144000);
  EXPECT_EQ(out.front(), 12000.0f);  // 300,000 − 288,000 oldest samples lost
  EXPECT_EQ(out.back(), 299999.0f);
  EXPECT_EQ(tap.available(id), 0);
}

TEST(LiveAudioTap, LateReaderSeesOnlyLaterSamples) {
  LiveAudioTap tap;
  const int early = tap.addReader();
  const auto second = ramp(48000, 0);  // 1 s
  tap.write(second.data(), 48000);
  const int late = tap.addReader();
  EXPECT_EQ(tap.available(late), 0);
  EXPECT_EQ(tap.available(early), 48000);

  const auto block = ramp(256, 5000);
  tap.write(block.data(), 256);
  EXPECT_EQ(tap.available(late), 256);
  std::vector<float> out(512);
  tap.read(late, out.data(), 256);
  EXPECT_EQ(out, block);
  // The early reader is not disturbed by the late one's reads.
  EXPECT_EQ(tap.available(early), 48256);
}

TEST(LiveAudioTap, PartialReadPadsWithSilence) {
  LiveAudioTap tap;
  const int id = tap.addReader();
  const auto block = ramp(512, 1);
  tap.write(block.data(), 512);
  std::vector<float> out(2048, -1.0f);
  tap.read(id, out.data(), 1024);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), out.begin()));
  for (size_t i = 1024; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_EQ(tap.available(id), 0);

  std::vector<float> unknown(8, -1.0f);
  tap.read(999, unknown.data(), 4);
  EXPECT_EQ(unknown, std::vector<float>(8, 0.0f));
  EXPECT_EQ(tap.available(999), 0);
}

TEST(LiveAudioTap, ReadsAcrossTheRingEnd) {
  LiveAudioTap tap;
  const int id = tap.addReader();
  std::vector<float> sink(2 * 1000);
  // Walk the write position close to the end of the ring, then straddle it.
  for (int i = 0; i < 143; ++i) {
    const auto filler = ramp(1000, 0);
    tap.write(filler.data(), 1000);
    tap.read(id, sink.data(), 1000);
  }
  const auto block = ramp(1500, 7);
  tap.write(block.data(), 1500);  // 143,000 + 1,500 frames: past the 144,000 of the ring
  std::vector<float> out(3000);
  tap.read(id, out.data(), 1500);
  EXPECT_EQ(out, block);
}

TEST(LiveAudioTap, ConcurrentWriterAndReaderKeepOrder) {
  LiveAudioTap tap;
  const int id = tap.addReader();
  constexpr int kBlocks = 2000;
  constexpr int kFrames = 64;
  std::thread writer([&] {
    std::vector<float> block(2 * kFrames);
    for (int b = 0; b < kBlocks; ++b) {
      std::iota(block.begin(), block.end(), static_cast<float>(b * 2 * kFrames));
      tap.write(block.data(), kFrames);
    }
  });
  std::vector<float> out(2 * kFrames);
  float expected = 0;
  int64_t got = 0;
  while (got < int64_t{kBlocks} * kFrames) {
    const int64_t n = std::min<int64_t>(tap.available(id), kFrames);
    if (n == 0) {
      std::this_thread::yield();
      continue;
    }
    tap.read(id, out.data(), n);
    for (int64_t i = 0; i < 2 * n; ++i) ASSERT_EQ(out[i], expected++);
    got += n;
  }
  writer.join();
}

TEST(LiveAudioTap, ReadersBeyondTheReservedListsKeepTheirOwnPositions) {
  LiveAudioTap tap;
  std::vector<int> ids;
  const auto block = ramp(100, 0);
  for (int i = 0; i < 40; ++i) {
    ids.push_back(tap.addReader());
    tap.write(block.data(), 100);
  }
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
  for (int i = 0; i < 40; ++i) EXPECT_EQ(tap.available(ids[i]), 100 * (40 - i)) << i;
  tap.removeReader(ids[0]);
  EXPECT_EQ(tap.available(ids[0]), 0);
  EXPECT_EQ(tap.available(ids[39]), 100);
}

// Readers joining and leaving while the writer runs and two readers drain:
// each reader's sound stays whole and in order (run under ThreadSanitizer in CI).
TEST(LiveAudioTap, ReadersComeAndGoWhileTheWriterRuns) {
  LiveAudioTap tap;
  const int a = tap.addReader();
  const int b = tap.addReader();
  constexpr int kBlocks = 1400;  // 134,400 frames: less than a ring holds
  constexpr int kFrames = 96;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<float> block(2 * kFrames);
    for (int k = 0; k < kBlocks; ++k) {
      for (int i = 0; i < kFrames; ++i) block[2 * i] = block[2 * i + 1] = float(k * kFrames + i + 1);
      tap.write(block.data(), kFrames);
    }
    done = true;
  });
  std::thread churn([&] {
    while (!done) tap.removeReader(tap.addReader());
  });
  auto drain = [&](int id) {
    std::vector<float> out(2 * 128);
    float last = 0;
    int64_t frames = 0;
    while (!done || tap.available(id) > 0) {
      tap.read(id, out.data(), 128);
      for (int i = 0; i < 128; ++i) {
        const float v = out[2 * i];
        EXPECT_EQ(out[2 * i + 1], v);
        if (v == 0) continue;
        EXPECT_GT(v, last);
        last = v;
        ++frames;
      }
    }
    return frames;
  };
  int64_t framesB = 0;
  std::thread second([&] { framesB = drain(b); });
  const int64_t framesA = drain(a);
  writer.join();
  churn.join();
  second.join();
  // The whole run fits in a reader's ring: nothing may be lost.
  EXPECT_EQ(framesA, int64_t{kBlocks} * kFrames);
  EXPECT_EQ(framesB, int64_t{kBlocks} * kFrames);
}
