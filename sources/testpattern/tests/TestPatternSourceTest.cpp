#include "sources/testpattern/TestPatternSource.h"

#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/frames/FrameStore.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

using namespace pellavo;

namespace {

struct Counter {
  std::mutex lock;
  int pictures = 0;
  std::vector<PixelBufferRef> held;
  bool hold = false;
  int count() {
    std::lock_guard g(lock);
    return pictures;
  }
};

// Moves the fake clock by `seconds` in steps short enough that no tick is
// skipped, letting the source's queue catch up after each.
void play(FakeMediaClock& clock, TestPatternSource& source, double seconds) {
  const int steps = static_cast<int>(std::lround(seconds * 120));
  for (int i = 0; i < steps; ++i) {
    clock.advance(1.0 / 120);
    (void)source.running();
  }
}

QImage copyOf(const PixelBuffer& p) {
  return QImage(p.plane(0), p.width(), p.height(), p.bytesPerRow(0), QImage::Format_ARGB32_Premultiplied).copy();
}

}  // namespace

TEST(TestPatternSource, ThirtyPicturesASecondFromOneTimerUntilStopped) {
  FakeMediaClock clock;
  FrameStore store;
  Counter counter;
  store.watch("gopro", [&](const PixelBufferRef&, double) {
    std::lock_guard g(counter.lock);
    ++counter.pictures;
  });
  TestPatternSource source("gopro", "GoPro", "GOPRO (USB WEBCAM MODU) · SİMÜLASYON", 0.57, store);
  source.start();
  source.start();  // already running: still one timer
  (void)source.running();
  EXPECT_EQ(counter.count(), 1);  // the first picture comes at once
  play(clock, source, 1.0);
  EXPECT_NEAR(counter.count() - 1, 30, 1);

  source.stop();
  EXPECT_FALSE(store.latest("gopro"));
  const int atStop = counter.count();
  play(clock, source, 0.5);
  EXPECT_EQ(counter.count(), atStop);

  source.start();  // a stopped source may start again
  play(clock, source, 1.0);
  EXPECT_NEAR(counter.count() - atStop - 1, 30, 1);
  EXPECT_TRUE(store.latest("gopro"));
}

// A pattern seen only now and then draws only now and then, without a
// second timer, and goes back to the full rate when it is seen again; a
// period set while stopped holds for the next start.
TEST(TestPatternSource, DrawsAtThePeriodSetLast) {
  FakeMediaClock clock;
  FrameStore store;
  Counter counter;
  store.watch("desen", [&](const PixelBufferRef&, double) {
    std::lock_guard g(counter.lock);
    ++counter.pictures;
  });
  TestPatternSource source("desen", "Test Deseni", "KAMERA GEREKMEZ", 0.57, store);
  source.start();
  (void)source.running();
  struct Step {
    double period, seconds;
    int pictures;  // within one
  };
  const Step steps[] = {{0.5, 2.0, 4}, {0.5, 1.0, 2}, {TestPatternSource::kPeriod, 1.0, 30}, {0.25, 1.0, 4}};
  for (const Step& step : steps) {
    source.setPeriod(step.period);
    (void)source.running();
    const int before = counter.count();
    play(clock, source, step.seconds);
    EXPECT_NEAR(counter.count() - before, step.pictures, 1) << step.period << " s for " << step.seconds << " s";
  }
  source.stop();
  source.setPeriod(0.5);
  source.start();
  (void)source.running();
  const int started = counter.count();
  play(clock, source, 2.0);
  EXPECT_NEAR(counter.count() - started, 4, 1);
}

// A stop right after a start, while the first picture is queued or being
// drawn, must leave nothing in the store and nothing arriving later.
TEST(TestPatternSource, AStopInMidFrameLeavesNoPicture) {
  FakeMediaClock clock;
  FrameStore store;
  TestPatternSource source("cam", "Kamera", "SİMÜLASYON", 0.3, store);
  for (int i = 0; i < 200; ++i) {
    source.start();
    source.stop();
    clock.advance(0.04);
    (void)source.running();
    ASSERT_FALSE(store.latest("cam")) << "round " << i;
  }
}

TEST(TestPatternSource, SkipsATickWhenThePoolHasNoBuffer) {
  FakeMediaClock clock;
  FrameStore store;
  Counter counter;
  store.watch("insta", [&](const PixelBufferRef& p, double) {
    std::lock_guard g(counter.lock);
    ++counter.pictures;
    if (counter.hold) counter.held.push_back(p);
  });
  counter.hold = true;
  TestPatternSource source("insta", "Insta360 GO", "INSTA360 GO ULTRA · SİMÜLASYON", 0.77, store);
  source.start();
  play(clock, source, 1.0);
  EXPECT_EQ(counter.count(), PixelBufferPool::kDefaultMaximumBuffers);  // every buffer is out
  {
    std::lock_guard g(counter.lock);
    counter.hold = false;
    counter.held.clear();
  }
  play(clock, source, 0.1);
  EXPECT_GT(counter.count(), PixelBufferPool::kDefaultMaximumBuffers);
}

TEST(TestPatternSource, HuesGiveDifferentBaseColoursAndWrap) {
  const auto a = TestPatternSource::hsv(std::fmod(0.95 + 0.09, 1.0), 0.68, 0.34);
  const auto b = TestPatternSource::hsv(0.04, 0.68, 0.34);
  EXPECT_NEAR(a.r, b.r, 1e-9);
  EXPECT_NEAR(a.g, b.g, 1e-9);
  EXPECT_NEAR(a.b, b.b, 1e-9);
  struct Case {
    double h;
    TestPatternSource::Rgb rgb;
  };
  const Case cases[] = {{0, {1, 0, 0}}, {1.0 / 3, {0, 1, 0}}, {2.0 / 3, {0, 0, 1}}, {1, {1, 0, 0}}};
  for (const Case& c : cases) {
    const auto rgb = TestPatternSource::hsv(c.h, 1, 1);
    EXPECT_NEAR(rgb.r, c.rgb.r, 1e-9);
    EXPECT_NEAR(rgb.g, c.rgb.g, 1e-9);
    EXPECT_NEAR(rgb.b, c.rgb.b, 1e-9);
  }

  // Two sources with different hues: the bottom-left corner, away from the lights.
  FakeMediaClock clock;
  FrameStore store;
  TestPatternSource blue("gopro", "GoPro", "", 0.57, store);
  TestPatternSource green("sony", "Sony", "", 0.39, store);
  blue.start();
  green.start();
  (void)blue.running();
  (void)green.running();
  const QImage one = copyOf(*store.latest("gopro")->buffer);
  const QImage two = copyOf(*store.latest("sony")->buffer);
  const QColor c1 = one.pixelColor(2, 717), c2 = two.pixelColor(2, 717);
  EXPECT_GT(c1.blue(), c1.green());
  EXPECT_GT(c2.green(), c2.blue());
}

// Pictures for a person to look at: the pattern at 0 and 1 second.
TEST(TestPatternSource, WritesSnapshotsAtZeroAndOneSecond) {
  FakeMediaClock clock;
  FrameStore store;
  TestPatternSource source("pocket", "DJI Osmo", "OSMO POCKET VE OSMO ACTION · SİMÜLASYON", 0.06, store);
  source.start();
  (void)source.running();
  const QString folder = QDir::temp().filePath("pellavo-snapshots");
  QDir().mkpath(folder);
  const QImage first = copyOf(*store.latest("pocket")->buffer);
  ASSERT_TRUE(first.save(folder + "/test-pattern-0s.png"));
  play(clock, source, 1.0);
  const QImage second = copyOf(*store.latest("pocket")->buffer);
  ASSERT_TRUE(second.save(folder + "/test-pattern-1s.png"));
  EXPECT_EQ(first.size(), QSize(1280, 720));
  EXPECT_NE(first, second);  // the lights moved
  // Opaque everywhere.
  for (int y = 0; y < 720; y += 37)
    for (int x = 0; x < 1280; x += 41) ASSERT_EQ(qAlpha(first.pixel(x, y)), 255);
}
