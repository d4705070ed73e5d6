/*
 * Checks how interactions are drawn over a video frame and how an engine keeps its rendering
 * within budget. The overlay tests put an engine into an exchange, call the compositor with an
 * output size and a time, then read back the box, pixel scale and anchor it left in the engine's
 * shared state. The budget tests feed made-up CPU and GPU costs to an engine and watch frame rate
 * and quality move. Shared state is read and written under the engine's lock, while quality and
 * strikes are read through its queue. Time is passed in explicitly, so no test has to sleep.
 */
#include "onair/interactions/InteractionCenter.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo::interaction {
namespace {

using testing::countingScript;
using testing::testItem;

// A 3D layer that reports the costs it is given and shows a fixed frame.
class FakeThree : public ThreeFrames {
 public:
  void resize(double, double, double s) override { scale = s; }
  void renderFrame(int, double, double) override { ++frames; }
  double cpuMs() const override { return cpu; }
  double gpuMs() const override { return gpu; }
  std::optional<Picture> currentImage() const override { return image; }
  double cpu = 1, gpu = 1, scale = 0;
  int frames = 0;
  std::optional<Picture> image;
};

struct OverlayFixture : ::testing::Test {
  void TearDown() override {
    // Declared outside the locked block so that the engine references are dropped after the
    // exchange's lock is released; an engine destroyed here never runs its destructor under that
    // lock.
    std::vector<std::pair<InteractionPlace, std::shared_ptr<InteractionEngine>>> old;
    {
      std::lock_guard guard(exchange->lock);
      old.swap(exchange->placed);
    }
  }
  std::shared_ptr<InteractionExchange> exchange = std::make_shared<InteractionExchange>();
  std::shared_ptr<InteractionEngine> engine(bool three, std::shared_ptr<FakeThree> layer = nullptr) {
    InteractionItem item = testItem(three ? "kit:t/uc" : "kit:t/iki");
    item.three = three;
    InteractionEngine::Parts parts = InteractionEngine::Parts::standard();
    // The factory returns the caller's layer instead of a new one, so the test and the engine
    // share the same object.
    if (layer) parts.threeLayers = [layer](InteractionScript&) { return layer; };
    auto e = InteractionEngine::create(item, countingScript(), {}, false, QStringLiteral("ix:o"), item.place, false,
                                       std::move(parts));
    // An empty synchronous job returns once the work queued ahead of it is done, so tests start
    // with a settled engine.
    e->queue().sync([] {});
    return e;
  }
  void place(const InteractionPlace& p, const std::shared_ptr<InteractionEngine>& e) {
    std::lock_guard guard(exchange->lock);
    // Replaces the whole list, so one engine is placed at a time and a second call moves it
    // instead of adding another.
    exchange->placed = {{p, e}};
  }
  static QSizeF wideBox(InteractionEngine& e) {
    std::lock_guard guard(e.lock());
    return e.shared().wideBox;
  }
  const InteractionPlace topRight{QStringLiteral("top-right"), 0.3, 0.4, 0.03};
  const Picture frame = Picture::color(PictureColor{0, 0, 0, 1}).cropped(RectF(0, 0, 1920, 1080));
};

TEST_F(OverlayFixture, NothingPlacedLeavesThePictureAsItIs) {
  // Comparing ids shows that the very same picture comes back, not a new composite that merely
  // looks equal.
  EXPECT_EQ(InteractionCenter::overlay(*exchange, frame, false, 1920, 1080, 1).id(), frame.id());
}

TEST_F(OverlayFixture, BoxesAreInUnitsOfA1080HighCanvas) {
  FakeMediaClock clock(100);
  auto e = engine(false);
  place(topRight, e);
  const struct {
    int w, h;
    double k;
  } outputs[] = {{1920, 1080, 1}, {3840, 2160, 2}};
  for (const auto& o : outputs) {
    (void)InteractionCenter::overlay(*exchange, frame, false, o.w, o.h, clock.now());
    // One more than 1920 × 0.3 = 576 and 1080 × 0.4 = 432. The 2160-high output gives the same box
    // because its doubling goes into pixelK instead.
    EXPECT_EQ(wideBox(*e), QSizeF(577, 433)) << o.w;
    // Taken only after wideBox() has returned, since that helper locks the engine itself.
    std::lock_guard guard(e->lock());
    EXPECT_EQ(e->shared().pixelK, o.k);
    EXPECT_EQ(e->shared().anchor, QStringLiteral("top-right"));
  }
  e->stop();
}

TEST_F(OverlayFixture, TallOutputsSetTheirAnchorAndAreRemembered) {
  FakeMediaClock clock(100);
  auto e = engine(false);
  const struct {
    const char* at;
    const char* anchor;
  } cases[] = {{"TOP-left", "top"}, {"topRight", "top"}, {"bottom", "bottom"}, {"center", "bottom"}};
  // Matching ignores case and looks for the top in the name: "TOP-left" and "topRight" both give
  // top, while "center", which names neither edge, falls to bottom.
  for (const auto& c : cases) {
    place(InteractionPlace{QString::fromUtf8(c.at), 0.3, 0.4, 0.03}, e);
    (void)InteractionCenter::overlay(*exchange, frame, true, 1080, 1920, 321);
    std::lock_guard guard(e->lock());
    EXPECT_EQ(e->shared().tallAnchor, QString::fromUtf8(c.anchor)) << c.at;
  }
  std::lock_guard guard(exchange->lock);
  // The time handed to overlay, 321, is stored as it is; the fake clock at 100 plays no part.
  EXPECT_EQ(exchange->tallWantedAt, 321);
  e->stop();
}

TEST_F(OverlayFixture, AThreeBoxGrowsAtOnceAndShrinksOnlyAfterASecond) {
  FakeMediaClock clock(100);
  auto layer = std::make_shared<FakeThree>();
  auto e = engine(true, layer);
  const InteractionPlace big{QStringLiteral("right"), 0.5, 0.5, 0.03};
  const InteractionPlace small{QStringLiteral("right"), 0.25, 0.25, 0.03};
  place(small, e);
  (void)InteractionCenter::overlay(*exchange, frame, false, 1920, 1080, clock.now());
  const QSizeF smallBox = wideBox(*e);
  place(big, e);
  (void)InteractionCenter::overlay(*exchange, frame, false, 1920, 1080, clock.now());
  const QSizeF bigBox = wideBox(*e);
  EXPECT_GT(bigBox.width(), smallBox.width());
  // The large box was last asked for at 100. At 100.5 it is still held, and at 101.1, more than a
  // second later, the small one takes over.
  place(small, e);
  clock.advance(0.5);
  (void)InteractionCenter::overlay(*exchange, frame, false, 1920, 1080, clock.now());
  EXPECT_EQ(wideBox(*e), bigBox);
  clock.advance(0.6);
  (void)InteractionCenter::overlay(*exchange, frame, false, 1920, 1080, clock.now());
  EXPECT_EQ(wideBox(*e), smallBox);

  // The larger output keeps the pixel scale while it draws at least once a second.
  place(big, e);
  (void)InteractionCenter::overlay(*exchange, frame, false, 3840, 2160, clock.now());
  // The 3840 × 2160 output drew at 101.1 and the smaller one draws at 101.6. On its own the
  // smaller one would set the scale to 1, but the 2 is still within its second.
  clock.advance(0.5);
  (void)InteractionCenter::overlay(*exchange, frame, false, 1920, 1080, clock.now());
  {
    std::lock_guard guard(e->lock());
    EXPECT_EQ(e->shared().pixelK, 2);
  }
  e->stop();
}

TEST_F(OverlayFixture, AThreeFrameCoversItsBoxAndIsCutAtTheSides) {
  FakeMediaClock clock(100);
  auto layer = std::make_shared<FakeThree>();
  // 1000 × 500: the left 300 columns blue, the rest red.
  layer->image = Picture::color(PictureColor{0, 0, 1, 1})
                     .cropped(RectF(0, 0, 300, 500))
                     .compositedOver(Picture::color(PictureColor{1, 0, 0, 1}).cropped(RectF(0, 0, 1000, 500)));
  // Until the 3D layers exist a 3D script does not boot; the layer is handed in as the 3D host would.
  auto e = engine(false);
  {
    std::lock_guard guard(e->lock());
    e->shared().threeRef = layer;
  }
  // A 400 × 400 box in the middle of a 1000 × 1000 canvas.
  place(InteractionPlace{QStringLiteral("center"), 0.4, 0.4, 0}, e);
  const Picture black = Picture::color(PictureColor{0, 0, 0, 1}).cropped(RectF(0, 0, 1000, 1000));
  const Picture out = InteractionCenter::overlay(*exchange, black, false, 1000, 1000, clock.now());
  PictureRenderer renderer(WorkingSpace::srgb, 0);
  const QImage image = renderer.renderImage(out, RectF(0, 0, 1000, 1000));
  // Scaled by 0.8 to 800 × 400 and centred: 200 px cut each side, so 40 px of blue remain.
  EXPECT_GT(image.pixelColor(320, 500).blue(), 250);
  // The scaled frame spans x = 100 to 900 and its blue part, 300 × 0.8 = 240 columns, ends at 340.
  // The box shows 300 to 700, so 320 and 360 sit 20 px either side of the colour edge.
  EXPECT_GT(image.pixelColor(360, 500).red(), 250);
  EXPECT_EQ(image.pixelColor(290, 500), QColor(Qt::black));  // outside the box
  e->stop();
}

// Runs an engine on made-up frame costs. The frame rate lives in shared state and needs the lock;
// quality belongs to the queue and is read by a job there.
struct BudgetFixture : ::testing::Test {
  FakeMediaClock clock{100};
  std::shared_ptr<InteractionEngine> e;
  void SetUp() override {
    InteractionItem item = testItem("kit:t/butce");
    e = InteractionEngine::create(item, countingScript(), {}, false, QStringLiteral("ix:b"), item.place, false);
  }
  void TearDown() override { e->stop(); }
  double fps() {
    std::lock_guard guard(e->lock());
    return e->shared().fps;
  }
  void setFps(double f) {
    std::lock_guard guard(e->lock());
    e->shared().fps = f;
  }
  // `n` frames of the given cost after the grace period, on the engine's queue.
  void frames(int n, double cpu, double gpu) {
    e->queue().sync([&] {
      // The clock stands still, so all frames carry the time 110. Steps seen in these tests
      // therefore come from counting frames, not from elapsed seconds.
      for (int i = 0; i < n; ++i) e->budget(cpu, gpu, clock.now() + 10);
    });
  }
  double quality() {
    return e->queue().sync([&] { return e->quality(); });
  }
};

TEST_F(BudgetFixture, RequestsEvery16msStartEverySecondFrameAt30) {
  int started = 0;
  double t = 200;
  for (int i = 0; i < 60; ++i, t += 1.0 / 60) {
    std::lock_guard guard(e->lock());
    // Called with the engine's lock held. A value means a frame may start after that delay; an
    // empty result means this request is skipped.
    if (const auto delay = e->paceRequest(t)) {
      ++started;
      // Half a request interval is about 8.3 ms, so a started frame is never put off to the next
      // request.
      EXPECT_LE(*delay, 0.008);
      e->shared().framePending = false;  // the frame renders at once
    }
  }
  EXPECT_EQ(started, 30);
}

TEST_F(BudgetFixture, StepsDownTheLadder) {
  test::LogCapture log;
  setFps(60);
  frames(8, 10, 1);
  EXPECT_EQ(fps(), 30);
  // Each step multiplies by 0.85 until the floor: 0.52200625 × 0.85 would be about 0.444, so the
  // fifth step stops at 0.5. Only then does the rate fall below 30.
  const double qualities[] = {0.85, 0.7225, 0.614125, 0.52200625, 0.5};
  for (double q : qualities) {
    frames(8, 10, 1);
    EXPECT_NEAR(quality(), q, 1e-9);
    EXPECT_EQ(fps(), 30);
  }
  for (double f : {24.0, 20.0, 15.0}) {
    frames(8, 10, 1);
    EXPECT_EQ(fps(), f);
  }
  EXPECT_TRUE(log.contains(QStringLiteral("[3d] kit:t/butce: 24 kare/sn, oran 0.50")));
}

TEST_F(BudgetFixture, AnEmergencyDropsAtOnce) {
  test::LogCapture log;
  // A single 20 ms GPU frame goes straight to the bottom of the ladder, without the eight frames
  // an ordinary step takes.
  frames(1, 1, 20);
  EXPECT_EQ(quality(), 0.5);
  EXPECT_EQ(fps(), 15);
  EXPECT_TRUE(log.contains(QStringLiteral("[3d] kit:t/butce: 15 kare/sn")));
}

TEST_F(BudgetFixture, CheapFramesClimbTo60OnlyForFastOutputs) {
  const struct {
    // An interval of 0.04 s is a 25 fps output, which gains nothing from 60, so the rate stays at
    // 30 however cheap the frames are.
    double interval, expected;
  } cases[] = {{1.0 / 60, 60}, {0.04, 30}};
  for (const auto& c : cases) {
    setFps(30);
    {
      std::lock_guard guard(e->lock());
      e->shared().outInterval = c.interval;
    }
    frames(60, 1, 1);
    EXPECT_EQ(fps(), c.expected) << c.interval;
  }
}

TEST_F(BudgetFixture, HeavyStrikesSuspendButAGoodFrameTakesOneBack) {
  test::LogCapture log;
  frames(1, 1, 20);  // emergency: quality 0.5, 15 fps
  // Strikes run 18, then 17 after the 10 ms frame, then 19, and the last heavy frame makes 20,
  // which suspends. The emergency frame adds none itself; it only brings the engine to its lowest
  // setting.
  frames(18, 1, 12);
  frames(1, 1, 10);
  EXPECT_EQ(e->queue().sync([&] { return e->heavyStrikes(); }), 17);
  frames(2, 1, 12);
  {
    // The block frees the lock before more frames are run on the queue; holding it while waiting
    // for a job that needs it would deadlock.
    std::lock_guard guard(e->lock());
    EXPECT_FALSE(e->shared().suspended);
  }
  frames(1, 1, 12);
  std::lock_guard guard(e->lock());
  EXPECT_TRUE(e->shared().suspended);
  ASSERT_TRUE(e->shared().error);
  EXPECT_TRUE(log.contains(QStringLiteral("[3d] kit:t/butce: durduruldu (en düşük ayarda GPU 12.0 ms)")));
  // Once suspended, the engine grants no further frames, even long after the last one.
  EXPECT_FALSE(e->paceRequest(500));
}

TEST_F(BudgetFixture, TheFirstTwoSecondsChangeNothing) {
  e->queue().sync([&] {
    // These frames come at 101, one second after the engine was made. After the grace period a
    // single one of them would set off the emergency drop.
    for (int i = 0; i < 30; ++i) e->budget(20, 20, clock.now() + 1);
  });
  EXPECT_EQ(fps(), 30);
  EXPECT_EQ(quality(), 1);
}

TEST_F(BudgetFixture, TheCanvasNeverExceeds2560Pixels) {
  {
    std::lock_guard guard(e->lock());
    e->shared().wideBox = QSizeF(1920, 1080);
    e->shared().pixelK = 2;
  }
  // The box would be 1920 × 2 = 3840 pixels wide, so the scale is cut to about 1.333, which gives
  // 2560 × 1440. Quality is still 1 and takes nothing off.
  EXPECT_NEAR(e->queue().sync([&] { return e->frameScale(); }), 2 * 2560.0 / 3840, 1e-9);
}

}  // namespace
}  // namespace pellavo::interaction
