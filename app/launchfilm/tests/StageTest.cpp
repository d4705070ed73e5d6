// The painted stage: the rings' transforms, the word's outlines, an empty
// first frame, and a played view that paints what a frozen one paints.

#include "app/launchfilm/LaunchFilmStage.h"
#include "app/launchfilm/LaunchFilmView.h"
#include "platform/MediaClock.h"
#include "engine/switcher/SwitcherTimers.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// The image starts out opaque black, so whatever litPixels() finds was painted by the stage.
QImage paintFrame(const LaunchFilmStage& stage, const LaunchFilm::Frame& frame) {
  QImage image(stage.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  stage.paint(painter, frame);
  return image;
}

// Grey values up to 8 count as dark, so faint traces do not make a frame look painted.
int litPixels(const QImage& image) {
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) > 8) ++lit;
  return lit;
}

TEST(LaunchFilmStage, RingTransformsTurnAndSquashEachRingOfAPair) {
  const LaunchFilmStage stage(QSizeF(400, 300), 1, false);
  const LaunchFilm::Frame f = LaunchFilm::frame(2.9, 7, false, false);
  // Half the stage's diagonal, the distance from its centre to a corner: 250 for 400 by 300.
  const double reach = std::hypot(200, 150);
  const double base = 1.9 * stage.unit() / reach;
  struct Case {
    int j;
    double sx, sy, degrees;
  };
  // The scale goes in a straight line from `base` at reach 0 to 1.15 at reach 1. The two rings
  // squash it differently, and the second is turned 55 degrees further, to 87 instead of 32.
  const auto s = [&](int j) { return base + (1.15 - base) * f.wave[j].reach; };
  const Case cases[] = {
      {2, s(2), 0.86 * s(2), 4 * 8.0},
      {3, 0.9 * s(3), 1.08 * s(3), 4 * 8.0 + 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.j);
    ASSERT_GT(f.wave[c.j].reach, 0);
    const QTransform t = stage.waveTransform(c.j, f);
    // The ring's own x axis is scaled first, then turned.
    const double a = c.degrees * M_PI / 180;
    // Mapping the two unit vectors checks scale, turn and order together, and also that the
    // transform does not shift the centre.
    const QPointF x = t.map(QPointF(1, 0));
    const QPointF y = t.map(QPointF(0, 1));
    EXPECT_NEAR(x.x(), c.sx * std::cos(a), 1e-9);
    EXPECT_NEAR(x.y(), c.sx * std::sin(a), 1e-9);
    EXPECT_NEAR(y.x(), -c.sy * std::sin(a), 1e-9);
    EXPECT_NEAR(y.y(), c.sy * std::cos(a), 1e-9);
  }
  // At scale 1 the ring's peak passes through the farthest corner.
  EXPECT_NEAR(stage.waveSide() / 2 * 0.58, reach, 1e-9);
}

TEST(LaunchFilmStage, TheWordHasSevenOutlinedLetters) {
  const LaunchFilmStage stage(QSizeF(800, 600), 1, false);
  EXPECT_EQ(stage.letterCount(), 7);
  EXPECT_TRUE(stage.hasBlurs());
  const LaunchFilmStage calm(QSizeF(800, 600), 1, true);
  EXPECT_EQ(calm.letterCount(), 7);
  EXPECT_FALSE(calm.hasBlurs()) << "a calm film never blurs";
}

TEST(LaunchFilmStage, FrameZeroIsEmptyAndTheEndDrawsTheLockup) {
  for (bool calm : {false, true}) {
    SCOPED_TRACE(calm);
    const LaunchFilmStage stage(QSizeF(480, 270), 1, calm);
    const QImage first = paintFrame(stage, stage.frameAt(0));
    EXPECT_EQ(litPixels(first), 0);
    // The whole lockup, sharp, just before the dissolve: the mark lifted above
    // the centre, the word below it.
    const QImage before = paintFrame(stage, stage.frameAt(4.6));
    const QPointF c = stage.centre();
    const double U = stage.unit();
    // Counts rows with at least one pixel brighter than 128. The word is looked for only more than
    // one unit below the centre, so the mark's lower part cannot pass for it.
    int markRows = 0, wordRows = 0;
    for (int y = 0; y < before.height(); ++y) {
      bool lit = false;
      for (int x = 0; x < before.width(); ++x) lit = lit || qGray(before.pixel(x, y)) > 128;
      if (!lit) continue;
      if (y < c.y()) ++markRows;
      if (y > c.y() + U) ++wordRows;
    }
    EXPECT_GT(markRows, 0);
    EXPECT_GT(wordRows, 0);
    EXPECT_EQ(litPixels(paintFrame(stage, stage.frameAt(5.2))), 0) << "the lockup has dissolved";
  }
}

TEST(LaunchFilmStage, TilesShowTheirColours) {
  const LaunchFilmStage stage(QSizeF(640, 360), 1, false);
  const LaunchFilm::Frame f = stage.frameAt(1.9);
  const QImage image = paintFrame(stage, f);
  const QPointF c = stage.centre();
  // Beside the logo inside each tile: the tile's own ground colour.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(LaunchFilm::tiles[i].id);
    const auto& t = f.tiles[i];
    // The sample lies 0.4 S below the tile's centre, clear of the logo, and follows the tile's
    // current position and scale.
    const double S = 0.72 * stage.unit() * t.scale;
    const QPointF at(c.x() + t.x * stage.unit(), c.y() + t.y * stage.unit() + 0.4 * S);
    const QColor got = image.pixelColor(at.toPoint());
    const uint32_t ground = LaunchFilm::tiles[i].ground;
    // The ground is packed as 0xRRGGBB, so 0x102030 would be 16, 32, 48. The tolerance of 40
    // leaves room for shading over the flat colour.
    EXPECT_NEAR(got.red(), (ground >> 16) & 0xFF, 40);
    EXPECT_NEAR(got.green(), (ground >> 8) & 0xFF, 40);
    EXPECT_NEAR(got.blue(), ground & 0xFF, 40);
  }
}

// A view played on a fake clock paints at 3 s exactly what a frozen view shows.
TEST(LaunchFilmView, PlayedFramePaintsLikeAFrozenOne) {
  FakeMediaClock clock;
  ManualTimers timers;
  int began = 0;
  LaunchFilmView::Services hooks;
  hooks.began = [&](double) { ++began; };
  LaunchFilmView played(timers, hooks, std::nullopt, false);
  // The view gets its show event and its size without a window appearing on screen.
  played.setAttribute(Qt::WA_DontShowOnScreen);
  played.resize(480, 270);
  played.show();
  ASSERT_NE(played.stage(), nullptr);
  for (int i = 0; i < 3; ++i) {
    clock.advance(0.016);
    timers.runDue();
  }
  ASSERT_EQ(began, 1) << "three prompt 16 ms waits start the film";
  ASSERT_TRUE(played.startedAt());
  // Jumps straight to 3 s without running the timers: the film time comes from the clock, not from
  // a count of painted frames.
  clock.set(*played.startedAt() + 3.0);
  EXPECT_DOUBLE_EQ(played.filmTime(), 3.0);

  LaunchFilmView frozen(timers, {}, std::nullopt, false);
  frozen.setAttribute(Qt::WA_DontShowOnScreen);
  frozen.resize(480, 270);
  frozen.show();
  frozen.freeze(3.0);
  const QImage a = played.grab().toImage();
  const QImage b = frozen.grab().toImage();
  // Two empty pictures would be equal as well, so the played one must first prove that it shows
  // something.
  EXPECT_GT(litPixels(a), 100);
  EXPECT_EQ(a, b);
}

TEST(LaunchFilmView, WaitsForASmoothInterfaceOrGivesUpAfterTwoAndAHalfSeconds) {
  FakeMediaClock clock;
  ManualTimers timers;
  bool ready = false;
  waitUntilSmooth(timers, [&] { ready = true; });
  // Slow answers keep it waiting…
  for (int i = 0; i < 20; ++i) {
    // Two slow answers precede each prompt one, so three prompt ones never follow each other. The
    // 20 steps add up to 14 × 0.05 + 6 × 0.016 = 0.796 s, well short of the limit.
    clock.advance(i % 3 == 2 ? 0.016 : 0.05);
    timers.runDue();
  }
  EXPECT_FALSE(ready);
  // …until 2.5 s have passed in all.
  for (int i = 0; i < 60 && !ready; ++i) {
    // From 0.796 s, 35 of these steps reach 2.546 s, so the bound of 60 is ample and only stops a
    // wait that never ends.
    clock.advance(0.05);
    timers.runDue();
  }
  EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace pellavo
