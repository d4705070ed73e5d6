#include "MediaTestFiles.h"
#include "platform/MediaClock.h"
#include "platform/media/Player.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>

using namespace pellavo;

TEST(Player, PacedByTheClockLoopsWithoutAGapAndStopsAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath("döngü.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(path, 0.3, 64, 48, 30));  // 9 pictures
  FakeMediaClock clock;
  std::atomic<int> frames{0};
  Player player(path, [&](const PixelBufferRef& p) {
    EXPECT_EQ(p->width(), 64);
    ++frames;
  });
  player.start();
  // Picture n is due n/30 s after the first, across the loop as well: the
  // second pass starts one picture after the last one of the first. The
  // clock stands still until the first is shown.
  const double start = clock.now();
  for (int n = 0; n < 20; ++n) {
    if (n > 0) clock.set(start + n / 30.0 + 0.002);
    ASSERT_TRUE(test::waitUntil([&] { return frames.load() >= n + 1; })) << n;
    EXPECT_EQ(frames.load(), n + 1) << "a picture shown before its time";
  }
  ASSERT_TRUE(test::waitUntil([&] { return player.passes() >= 2; }));
  player.stop();
  clock.advance(1.0);  // stop() waited for the thread: nothing more is shown
  EXPECT_EQ(frames.load(), 20);
  EXPECT_FALSE(player.failed());
}

TEST(Player, PlaysOnceWithoutLoopAndReportsMissingFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath("bir.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(path, 0.2, 64, 48, 30));
  FakeMediaClock clock;
  std::atomic<int> frames{0};
  Player once(path, [&](const PixelBufferRef&) { ++frames; }, Player::Options{false});
  once.start();
  ASSERT_TRUE(test::waitUntil([&] { return frames.load() >= 1; }));  // the times count from it
  clock.advance(1.0);
  ASSERT_TRUE(test::waitUntil([&] { return once.passes() == 1; }));
  once.stop();
  EXPECT_EQ(frames.load(), 6);
  EXPECT_FALSE(once.failed());

  Player missing(dir.filePath("yok.mp4"), [](const PixelBufferRef&) {});
  missing.start();
  ASSERT_TRUE(test::waitUntil([&] { return missing.failed(); }));
}
