/*
 * Checks the source's picture rate, its stop in the middle of a frame, the wrapping of hues and
 * the drawn picture. The timed tests run the real queue and use drainForTesting() to wait for its
 * work before they look at the store or the counts.
 */
#include "studio/testpattern/TestPatternSource.h"

#include "platform/MediaClock.h"
#include "studio/frames/FrameStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <atomic>
#include <future>

using namespace pellavo;

TEST(TestPatternSource, ThirtyPicturesASecond) {
  FakeMediaClock clock;
  FrameStore store;
  std::atomic<int> pictures{0};
  store.watch(QStringLiteral("test-cam"), [&](const PixelBufferRef& buffer, double) {
    EXPECT_EQ(buffer->width(), 1280);
    ++pictures;
  });
  auto source = TestPatternSource::create(QStringLiteral("test-cam"), QStringLiteral("Kamera"), QStringLiteral("Test"), 0.5, store);
  source->start();
  source->start();
  EXPECT_EQ(source->timersStarted(), 1) << "starting a running source makes no second timer";
  // 200 steps of 5 ms are one second, and 1 / 0.033 is about 30.3. The tolerance of one leaves
  // room for the picture drawn at once on start.
  for (int step = 0; step < 200; ++step) {
    clock.advance(0.005);
    source->drainForTesting();
  }
  EXPECT_NEAR(pictures.load(), 30, 1);
  source->stop();
  EXPECT_FALSE(store.latest(QStringLiteral("test-cam")).has_value());
}

TEST(TestPatternSource, NoPictureRemainsAfterStopInMidFrame) {
  FakeMediaClock clock;
  FrameStore store;
  auto source = TestPatternSource::create(QStringLiteral("cam"), QStringLiteral("Kamera"), QStringLiteral("Test"), 0.2, store);
  // Each time, the stop comes after the picture is drawn and before it is stored.
  std::promise<void> drawn;
  std::shared_future<void> stopped;
  // Runs once a round: it blocks the serial queue until stop() has returned, and later ticks find
  // the source stopped. A second set_value() on the same promise would throw.
  source->setBeforePutForTesting([&] {
    drawn.set_value();
    stopped.wait();
  });
  int leftovers = 0;
  for (int i = 0; i < 200; ++i) {
    // Both promises are renewed before start(), because the hook reads them from the queue's
    // thread as soon as the first picture is drawn.
    drawn = std::promise<void>();
    std::promise<void> stop;
    stopped = stop.get_future().share();
    source->start();
    drawn.get_future().wait();
    source->stop();
    stop.set_value();
    // Lets the released frame reach its check before the store is read and the promises are
    // replaced.
    source->drainForTesting();
    if (store.latest(QStringLiteral("cam"))) ++leftovers;
  }
  EXPECT_EQ(leftovers, 0);
  EXPECT_EQ(source->timersStarted(), 200);
}

// 0.95 + 0.09 = 1.04, which wraps to 0.04.
TEST(TestPatternSource, HueOffsetsWrap) {
  const QColor end = TestPatternSource::groundEnd(0.95);
  EXPECT_NEAR(end.hsvHueF(), 0.04, 0.003);
  EXPECT_EQ(TestPatternSource::groundEnd(0.95), TestPatternSource::hsb(0.04, 0.68, 0.34));
}

TEST(TestPatternSource, PicturesMoveAndAreWrittenForLooking) {
  FrameStore store;
  auto source = TestPatternSource::create(QStringLiteral("cam"), QStringLiteral("Sony FX3"),
                                          QStringLiteral("Test deseni · SİMÜLASYON"), 0.58, store);
  QImage first(1280, 720, QImage::Format_ARGB32_Premultiplied);
  QImage second(1280, 720, QImage::Format_ARGB32_Premultiplied);
  source->drawPicture(first, 0, QStringLiteral("12:34:56:07"));
  source->drawPicture(second, 1, QStringLiteral("12:34:57:07"));
  EXPECT_NE(first, second) << "the glows wander";
  // The folder must exist already, since QImage::save() creates none and the checks below would
  // fail.
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::currentPath();
  EXPECT_TRUE(first.save(dir + QStringLiteral("/test-pattern-0s.png")));
  EXPECT_TRUE(second.save(dir + QStringLiteral("/test-pattern-1s.png")));
}
