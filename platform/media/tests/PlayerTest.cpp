#include "MediaTestFiles.h"
#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pellavo;

namespace {
template <class F>
bool waitFor(F condition, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
}  // namespace

TEST(Player, LoopsWithoutEndAndStopsAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath("döngü.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(path, 0.3, 64, 48, 30));
  std::atomic<int> frames{0};
  Player player(path, [&](const PixelBufferRef& p) {
    EXPECT_EQ(p->width(), 64);
    ++frames;
  });
  player.start();
  ASSERT_TRUE(waitFor([&] { return player.passes() >= 2; }));
  EXPECT_GE(frames.load(), 18);
  player.stop();
  const int after = frames.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(frames.load(), after);
  EXPECT_FALSE(player.failed());
}

TEST(Player, PlaysOnceWithoutLoopAndReportsMissingFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath("bir.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(path, 0.2, 64, 48, 30));
  std::atomic<int> frames{0};
  Player once(path, [&](const PixelBufferRef&) { ++frames; }, Player::Options{false});
  once.start();
  ASSERT_TRUE(waitFor([&] { return once.passes() == 1; }));
  once.stop();
  EXPECT_EQ(frames.load(), 6);

  Player missing(dir.filePath("yok.mp4"), [](const PixelBufferRef&) {});
  missing.start();
  ASSERT_TRUE(waitFor([&] { return missing.failed(); }));
}
