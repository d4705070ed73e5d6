// The exchange primitives hammered from several threads at once. Meant for
// ThreadSanitizer (CI builds this binary with it), which sees any access the
// primitives fail to order; the content checks catch torn or lost data in any
// build.

#include "audio/realtime/AudioRing.h"
#include "audio/realtime/RtSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace pellavo {
namespace {

constexpr int64_t kFrames = 300000;

// Frame i carries i + 1 on the left and its negative on the right (exact in
// float up to 2^24), so a torn frame or a frame out of order shows.
void fillFrames(std::vector<float>& block, int64_t first, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    block[2 * i] = float(first + i + 1);
    block[2 * i + 1] = -float(first + i + 1);
  }
}

int64_t blockSize(int64_t k) { return 1 + (k * 7919) % 700; }

TEST(RealtimeStress, RingHandsOverEveryFrameInOrder) {
  AudioRing ring(0.05, 48000);  // 2400 frames: the writer often finds it full
  std::thread writer([&] {
    std::vector<float> block(2 * 700);
    int64_t sent = 0;
    for (int64_t k = 0; sent < kFrames; ++k) {
      const int64_t n = std::min(blockSize(k), kFrames - sent);
      // Waits for room, so that nothing is dropped and every frame must arrive.
      while (ring.available() + n > ring.capacity()) std::this_thread::yield();
      fillFrames(block, sent, n);
      ring.write(block.data(), n);
      sent += n;
    }
  });
  std::vector<float> out(2 * 500);
  int64_t got = 0;
  for (int64_t k = 0; got < kFrames; ++k) {
    const int64_t n = 1 + (k * 104729) % 500;
    const int64_t count = ring.take(out.data(), n);
    for (int64_t i = 0; i < count; ++i) {
      ASSERT_EQ(out[2 * i], float(got + i + 1)) << "frame " << got + i;
      ASSERT_EQ(out[2 * i + 1], -float(got + i + 1)) << "frame " << got + i;
    }
    for (int64_t i = count; i < n; ++i) ASSERT_EQ(out[2 * i], 0.0f);
    got += count;
    if (count == 0) std::this_thread::yield();
  }
  writer.join();
  EXPECT_EQ(ring.available(), 0);
}

TEST(RealtimeStress, RingUnderOverrunsAndClearsNeverTearsOrReorders) {
  AudioRing ring(0.02, 48000);  // 960 frames
  std::atomic<bool> done{false};
  std::atomic<int64_t> written{0};
  std::thread writer([&] {
    std::vector<float> block(2 * 700);
    int64_t sent = 0;
    for (int64_t k = 0; sent < kFrames; ++k) {
      const int64_t n = std::min(blockSize(k), kFrames - sent);
      fillFrames(block, sent, n);
      ring.write(block.data(), n);
      sent += n;
      written = sent;
    }
    done = true;
  });
  std::thread clearer([&] {
    for (int64_t next = 20000; !done;) {
      if (written < next) {
        std::this_thread::yield();
        continue;
      }
      ring.clear();
      next += 20000;
    }
  });
  std::vector<float> out(2 * 600);
  float last = 0;
  int64_t frames = 0;
  for (int64_t k = 0; !done || ring.available() > 0; ++k) {
    const int64_t n = 1 + (k * 104729) % 600;
    ring.read(out.data(), n, k % 3 == 0 ? 100 : 0);
    for (int64_t i = 0; i < n; ++i) {
      const float left = out[2 * i];
      ASSERT_EQ(out[2 * i + 1], -left);
      if (left == 0) continue;  // silence where nothing waited
      ASSERT_GT(left, last);
      last = left;
      ++frames;
    }
  }
  writer.join();
  clearer.join();
  // How many frames got through depends on the scheduling; afterwards the
  // ring hands over the next block whole.
  std::vector<float> block(2 * 100);
  fillFrames(block, kFrames, 100);
  ring.read(out.data(), 600, 0);  // takes up a pending drop
  ring.write(block.data(), 100);
  ASSERT_EQ(ring.take(out.data(), 100), 100);
  EXPECT_EQ(out[0], float(kFrames + 1));
  EXPECT_EQ(out[199], -float(kFrames + 100));
  RecordProperty("framesChecked", static_cast<int>(frames));
}

// A value that is only valid while every element matches: a reader of a
// freed or half-built value sees a mismatch (and ThreadSanitizer the race).
struct Pattern {
  explicit Pattern(int v) { values.fill(v); }
  ~Pattern() { values.fill(-1); }
  std::array<int, 64> values;
};

TEST(RealtimeStress, SlotReadersNeverSeeAFreedOrTornValue) {
  RtSlot<Pattern> slot(Pattern{0});
  constexpr int kSets = 20000;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  auto reader = [&] {
    int last = 0;
    while (!done) {
      const auto value = slot.read();
      const int v = value->values[0];
      if (v < last || std::any_of(value->values.begin(), value->values.end(), [v](int x) { return x != v; })) ++torn;
      last = v;
    }
  };
  std::thread a(reader);
  std::thread b(reader);
  for (int i = 1; i <= kSets; ++i) slot.set(Pattern{i});
  done = true;
  a.join();
  b.join();
  EXPECT_EQ(torn.load(), 0);
  slot.reclaim();
  EXPECT_EQ(slot.retiredCount(), 0u);
  EXPECT_EQ(slot.read()->values[0], kSets);
}

}  // namespace
}  // namespace pellavo
