// The level meters: the bar's fraction, hot state, smallest fill and redraw
// threshold; the LED column's count, lit segments and colours; levels and
// sizes that are not finite; and which meters the clock reaches.

#include "studio/widgets/MeterBar.h"
#include "studio/widgets/MeterClock.h"
#include "studio/widgets/MeterLEDs.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>

namespace pellavo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

MeterBarLook stageLook(double height) {
  MeterBarLook look;
  look.floor = -60;
  look.hotAbove = -6;
  look.hotColor = Palette::warning.in(Appearance::dark);
  look.minFill = height;
  look.signal = 0.02;
  return look;
}

class Meters : public ::testing::Test {
 protected:
  void SetUp() override { StudioMotion::setInstant(true); }
  void TearDown() override { StudioMotion::setInstant(false); }
};

TEST_F(Meters, BarFractionHotAndFillFollowTheLevel) {
  struct Case {
    float db;
    double fraction;
    bool hot;
    double width;  // on a bar 100 × 4
  };
  const Case cases[] = {
      {-120, 0, false, 0},       {-60, 0, false, 0},          {-30, 0.5, false, 50},     {0, 1, true, 100},
      {3, 1, true, 100},         {-6, 0.9, false, 90},        {-5.9f, 54.1 / 60, true, 5410.0 / 60},
      {-58.2f, 0.03, false, 4},  // above the signal fraction: at least the smallest fill
      {-59, 1.0 / 60, false, 100.0 / 60},  // at or below it: no smallest fill
      {kNaN, 0, false, 0},       {kInf, 0, false, 0},         {-kInf, 0, false, 0},
  };
  for (const Case& c : cases) {
    float db = -90;
    MeterBar bar([&] { return db; }, stageLook(4));
    bar.resize(100, 4);
    db = c.db;
    bar.sample();
    EXPECT_NEAR(bar.shownFraction(), c.fraction, 1e-6) << c.db;
    EXPECT_EQ(bar.hot(), c.hot) << c.db;
    EXPECT_NEAR(bar.drawnWidth(), c.width, 0.01) << c.db;
  }
}

TEST_F(Meters, BarRedrawsOnlyForAMoveAboveTheThresholdOrAHotChange) {
  float db = -30;
  MeterBarLook look = stageLook(4);
  look.floor = -100;  // one decibel is exactly 0.01 of the bar
  look.hotAbove = -30;
  MeterBar bar([&] { return db; }, look);
  bar.resize(100, 4);
  bar.sample();
  const int asked = bar.repaintsAsked();
  db = -29.81f;  // 0.0019 of the bar, and now hot: redrawn for the colour alone
  bar.sample();
  EXPECT_TRUE(bar.hot());
  EXPECT_EQ(bar.repaintsAsked(), asked + 1);
  EXPECT_NEAR(bar.shownFraction(), 0.70, 1e-9);  // the fill did not move
  db = -29.85f;  // within the threshold, same hot state: nothing
  bar.sample();
  EXPECT_EQ(bar.repaintsAsked(), asked + 1);
  db = -29.6f;  // beyond it
  bar.sample();
  EXPECT_EQ(bar.repaintsAsked(), asked + 2);
  EXPECT_NEAR(bar.shownFraction(), 0.704, 1e-6);
}

// A narrow bar (the side rail's) skips moves that a wide one shows.
TEST_F(Meters, BarRedrawsForAMoveOfAQuarterPixelOrMore) {
  struct Case {
    int width;
    float to;  // from -30 dB on a -100 dB floor: one decibel is 0.01 of the bar
    bool redrawn;
  };
  const Case cases[] = {{28, -29.7f, false}, {28, -29.0f, true}, {100, -29.7f, true},
                        {100, -29.8f, false}, {400, -29.7f, true}, {400, -29.75f, true}};
  for (const Case& c : cases) {
    float db = -30;
    MeterBarLook look = stageLook(4);
    look.floor = -100;
    MeterBar bar([&] { return db; }, look);
    bar.resize(c.width, 4);
    bar.sample();
    const int asked = bar.repaintsAsked();
    db = c.to;
    bar.sample();
    EXPECT_EQ(bar.repaintsAsked() > asked, c.redrawn) << c.width << " px to " << c.to << " dB";
    EXPECT_EQ(bar.shownFraction() != 0.7, c.redrawn) << c.width << " px to " << c.to << " dB";
  }
}

TEST_F(Meters, LEDSegmentsLitCountAndColours) {
  EXPECT_EQ(MeterLEDs::segmentsFor(60), 13);
  EXPECT_EQ(MeterLEDs::litCount(-12, true, 13), 10);
  EXPECT_EQ(MeterLEDs::litCount(-12, false, 13), 0);

  float db = -12;
  QWidget window;
  setWindowAppearance(&window, Appearance::dark);
  auto* leds = new MeterLEDs([&] { return db; }, true, 1, &window);
  leds->setGeometry(0, 0, 12, 60);
  window.resize(40, 70);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  leds->meterTick();
  EXPECT_EQ(leds->lit(), 10);
  const QImage image = leds->grab().toImage();
  auto segmentColour = [&](int j) {
    const double top = 60 + MeterLEDs::kGap - (j + 1) * (MeterLEDs::kSegment + MeterLEDs::kGap);
    return image.pixelColor(int(6 * image.devicePixelRatio()), int((top + 1.5) * image.devicePixelRatio()));
  };
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
  };
  for (int j = 0; j < 10; ++j) EXPECT_TRUE(near(segmentColour(j), Palette::on())) << j;
  for (int j = 10; j < 13; ++j) EXPECT_FALSE(near(segmentColour(j), Palette::on())) << j;  // dark: amber and red unlit
  EXPECT_EQ(MeterLEDs::band(9, 13), 0);
  EXPECT_EQ(MeterLEDs::band(10, 13), 1);
  EXPECT_EQ(MeterLEDs::band(12, 13), 2);

  leds->setColumns(0);
  const QImage none = leds->grab().toImage();
  bool anything = false;
  for (int y = 0; y < none.height(); ++y)
    for (int x = 0; x < none.width(); ++x) anything |= none.pixelColor(x, y) != window.grab().toImage().pixelColor(x, y);
  EXPECT_FALSE(anything);  // no columns: nothing of the meter is drawn
}

TEST_F(Meters, LevelsAndSizesThatAreNotFiniteNeverBecomeIntegers) {
  for (const float db : {kNaN, kInf, -kInf}) {
    EXPECT_EQ(MeterLEDs::litCount(db, true, 13), 0) << db;
    EXPECT_EQ(MeterBar::fraction(db, -60), 0) << db;
  }
  EXPECT_EQ(MeterBar::fraction(-30, std::numeric_limits<double>::quiet_NaN()), 0);
  // Too low, or not finite: one segment.
  for (const double h : {double(kNaN), double(kInf), double(-kInf), -5.0, 0.0, 2.0})
    EXPECT_EQ(MeterLEDs::segmentsFor(h), 1) << h;
  EXPECT_EQ(MeterLEDs::segmentsFor(1e300), MeterLEDs::kMostSegments);

  MeterLEDs negative([] { return 0.0f; }, true, -3);
  EXPECT_EQ(negative.columns(), 0);
  negative.setColumns(-1);
  EXPECT_EQ(negative.columns(), 0);
}

TEST_F(Meters, ClockSkipsHiddenMetersAndMinimisedWindows) {
  int reads = 0;
  QWidget window;
  window.resize(100, 40);
  auto* bar = new MeterBar(
      [&] {
        ++reads;
        return -20.0f;
      },
      stageLook(4), &window);
  bar->setGeometry(0, 0, 100, 4);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(MeterClock::reaches(bar));
  bar->hide();
  EXPECT_FALSE(MeterClock::reaches(bar));
  reads = 0;
  MeterClock::shared().tick();
  EXPECT_EQ(reads, 0);
  bar->show();
  window.setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(MeterClock::reaches(bar));
  MeterClock::shared().tick();
  EXPECT_EQ(reads, 0);
  window.setWindowState(Qt::WindowNoState);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  MeterClock::shared().tick();
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace pellavo
