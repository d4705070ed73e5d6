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
