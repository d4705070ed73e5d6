#include "output/takes/TakeAudioRecorder.h"

#include "platform/MediaClock.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {
thread_local bool countAllocations = false;
std::atomic<int> allocations{0};
}  // namespace

// Counts the allocations of a thread that asks for it: the audio thread's part
// of a recorder must make none.
void* operator new(std::size_t size) {
  if (countAllocations) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace pellavo;

namespace {

std::vector<float> tone(int64_t frames, int64_t from = 0) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  for (int64_t i = 0; i < frames; ++i)
    out[i * 2] = out[i * 2 + 1] = 0.3f * std::sin(2 * M_PI * 440.0 * double(from + i) / 48000.0);
  return out;
}

void finish(TakeAudioRecorder& recorder) {
  std::atomic<bool> done{false};
  recorder.finish([&] { done = true; });
  ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
}

}  // namespace

TEST(TakeAudioRecorder, FirstBlockFixesTheFileStart) {
  struct Case {
    double arrival;
    int64_t frames;
    int64_t start;
    double firstClock;
  };
  const std::vector<Case> cases{
      {103.5, 48000, 120000, 102.5},
      {100.2, 48000, 0, 100.0},         // would begin before the take: at its start
      {101.0, 480, 47520, 100.99},
  };
  for (const Case& c : cases) {
    FakeMediaClock clock(100.0);
    QTemporaryDir dir;
    TakeAudioRecorder recorder(dir.filePath("1.m4a"), 100.0);
    EXPECT_FALSE(recorder.firstClock());
    clock.set(c.arrival);
    const auto samples = tone(c.frames);
    recorder.append(samples.data(), c.frames);
    finish(recorder);
    ASSERT_TRUE(recorder.start());
    EXPECT_EQ(*recorder.start(), c.start) << c.arrival;
    EXPECT_NEAR(*recorder.firstClock(), c.firstClock, 1e-9);
    EXPECT_EQ(mediatest::decodeErrors(dir.filePath("1.m4a")), QString());
  }
}

TEST(TakeAudioRecorder, NothingDeliveredLeavesNoStart) {
  FakeMediaClock clock(10.0);
  QTemporaryDir dir;
  TakeAudioRecorder recorder(dir.filePath("1.m4a"), 10.0);
  finish(recorder);
  EXPECT_FALSE(recorder.firstClock());
}

TEST(TakeAudioRecorder, DroppedBlocksKeepLaterAudioInTimeWithoutAllocating) {
  FakeMediaClock clock(50.0);  // stands still: the ring is not drained meanwhile
  QTemporaryDir dir;
  const QString path = dir.filePath("2.m4a");
  TakeAudioRecorder recorder(path, 50.0);
  const int64_t block = 24000;  // half a second
  std::vector<std::vector<float>> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(tone(block, i * block));
  allocations = 0;
  countAllocations = true;
  for (const auto& b : blocks) recorder.append(b.data(), block);  // the last two find the ring full
  countAllocations = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(recorder.silencedFrames(), 2 * block);
  finish(recorder);
  EXPECT_EQ(mediatest::decodeErrors(path), QString());
  // Three seconds of sound, the last second of it silence in place of the lost blocks.
  EXPECT_NEAR(mediatest::probeDuration(path), 3.0, 0.05);
}

TEST(TakeAudioRecorder, DrainsAsTheClockRuns) {
  FakeMediaClock clock(0.0);
  QTemporaryDir dir;
  const QString path = dir.filePath("3.m4a");
  TakeAudioRecorder recorder(path, 0.0);
  const int64_t block = 4800;
  for (int i = 0; i < 60; ++i) {  // six seconds, three times the ring
    clock.advance(0.1);
    ASSERT_TRUE(test::waitUntil([&] { return recorder.waitingFrames() == 0; }));
    const auto b = tone(block, i * block);
    recorder.append(b.data(), block);
  }
  finish(recorder);
  EXPECT_EQ(recorder.silencedFrames(), 0);
  EXPECT_EQ(mediatest::decodeErrors(path), QString());
  EXPECT_NEAR(mediatest::probeDuration(path), 6.0, 0.05);
}
