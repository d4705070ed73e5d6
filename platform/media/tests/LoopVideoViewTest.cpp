#include "MediaTestFiles.h"
#include "platform/media/LoopVideoView.h"
#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace pellavo;

namespace {
template <class F>
bool pumpUntil(F condition, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}
}  // namespace

TEST(LoopVideoView, PlaysSameFileOnceAndLoops) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.mp4");
  const QString b = dir.filePath("b.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(a, 0.3, 64, 48, 30));
  ASSERT_TRUE(mediatest::makeTestVideo(b, 0.3, 96, 48, 30));

  LoopVideoView view(LoopVideoView::Gravity::resizeAspectFill);
  view.resize(100, 100);
  view.stop();  // idle: nothing happens
  EXPECT_EQ(view.player(), nullptr);

  view.play(a);
  const Player* first = view.player();
  ASSERT_NE(first, nullptr);
  view.play(a);  // same file: not restarted
  EXPECT_EQ(view.player(), first);
  ASSERT_TRUE(pumpUntil([&] { return first->passes() >= 2 && view.framesShown() > 12; }));
  EXPECT_EQ(view.currentImage().width(), 64);
  EXPECT_FALSE(view.grab().isNull());

  view.play(b);  // another file: the first player is gone before the second starts
  ASSERT_NE(view.player(), nullptr);
  EXPECT_EQ(view.player()->path(), b);
  ASSERT_TRUE(pumpUntil([&] { return view.currentImage().width() == 96; }));

  view.stop();
  EXPECT_EQ(view.player(), nullptr);
  EXPECT_TRUE(view.path().isEmpty());
  const int64_t shown = view.framesShown();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 80) QCoreApplication::processEvents();
  EXPECT_EQ(view.framesShown(), shown);
}

TEST(LoopVideoView, PauseKeepsThePictureAndPlayResumesAtItsTime) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(a, 2.0, 64, 48, 30));

  LoopVideoView view(LoopVideoView::Gravity::resizeAspectFill);
  view.resize(100, 100);
  view.pause();  // idle: nothing happens
  EXPECT_FALSE(view.paused());

  view.play(a);
  ASSERT_TRUE(pumpUntil([&] { return view.currentTime() >= 0.5; }));
  view.pause();
  EXPECT_TRUE(view.paused());
  EXPECT_EQ(view.player(), nullptr);
  EXPECT_EQ(view.path(), a);
  EXPECT_FALSE(view.currentImage().isNull());
  const double pausedAt = view.currentTime();
  const int64_t shown = view.framesShown();
  QCoreApplication::processEvents();  // a picture queued before the pause is dropped
  EXPECT_EQ(view.framesShown(), shown);
  EXPECT_EQ(view.currentTime(), pausedAt);

  view.play(a);
  EXPECT_FALSE(view.paused());
  ASSERT_NE(view.player(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return view.framesShown() > shown; }));
  // The first picture after the resume is the one that was on screen, not the file's start.
  EXPECT_NEAR(view.currentTime(), pausedAt, 1.0 / 30 + 1e-3);

  // A resume near the end still loops back to the start.
  ASSERT_TRUE(pumpUntil([&] { return view.player() && view.player()->passes() >= 1 && view.currentTime() < 0.5; }));

  view.pause();
  view.stop();  // a paused view stops like a playing one
  EXPECT_FALSE(view.paused());
  EXPECT_TRUE(view.path().isEmpty());
  EXPECT_TRUE(view.currentImage().isNull());
}
