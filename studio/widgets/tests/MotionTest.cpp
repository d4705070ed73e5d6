/*
 * Checks the spring formula, the easing curves made from it, and animate, which runs them for an
 * owner and a key. A spring works in seconds while a curve works in progress from 0 to 1, and
 * settleSeconds converts between the two. Instant mode is process-wide and is switched off again
 * before the animated part.
 */
#include "studio/widgets/StudioMotion.h"

#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QVariantAnimation>

using namespace pellavo;

TEST(StudioMotion, SpringsStartAtZeroAndSettleAtOne) {
  for (const Motion& m : {StudioMotion::snappy, StudioMotion::smooth, StudioMotion::press}) {
    EXPECT_DOUBLE_EQ(m.springProgress(0), 0);
    EXPECT_NEAR(m.springProgress(m.settleSeconds()), 1, 0.001);
    // Underdamped: it overshoots a little, never wildly.
    double peak = 0;
    // Samples every millisecond, fine enough to catch the short overshoot.
    for (double t = 0; t < m.settleSeconds(); t += 0.001) peak = std::max(peak, m.springProgress(t));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.05);
    const QEasingCurve curve = m.easing();
    EXPECT_NEAR(curve.valueForProgress(0), 0, 1e-9);
    // The spring is only within 0.001 of its end when it settles, but the curve must end on
    // exactly 1, or an animation would stop short of its target.
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
  }
  // A stiffer spring gets there sooner.
  EXPECT_GT(StudioMotion::snappy.springProgress(0.1), StudioMotion::smooth.springProgress(0.1));
  EXPECT_DOUBLE_EQ(StudioMotion::quick.settleSeconds(), 0.14);
}

TEST(StudioMotion, EachSpringEasesAlongItsOwnCurve) {
  // The springs the views name besides the standard ones: a card going live,
  // a section switch, a scroll.
  const Motion springs[] = {{Motion::Kind::spring, 0.35, 0.8, 0}, {Motion::Kind::spring, 0.3, 0.82, 0},
                            {Motion::Kind::spring, 0.5, 0.92, 0}, StudioMotion::snappy, StudioMotion::press};
  for (const Motion& m : springs) {
    const QEasingCurve curve = m.easing();
    // For a spring that settles in 0.6 seconds, progress 0.5 would mean the spring at 0.3 seconds.
    for (double x : {0.05, 0.2, 0.5}) EXPECT_DOUBLE_EQ(curve.valueForProgress(x), m.springProgress(x * m.settleSeconds()));
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
  }
}

TEST(StudioMotion, InstantSwitchJumpsToTheEnd) {
  QObject owner;
  double seen = -1;
  StudioMotion::setInstant(true);
  // The end value is delivered before animate returns, and the null result says that no animation
  // is running.
  EXPECT_EQ(animate(&owner, "x", 0.0, 5.0, StudioMotion::snappy, [&](const QVariant& v) { seen = v.toDouble(); }), nullptr);
  EXPECT_DOUBLE_EQ(seen, 5.0);
  StudioMotion::setInstant(false);

  // Animated, a second run of the same key replaces the first.
  auto* first = animate(&owner, "x", 0.0, 5.0, StudioMotion::quick, [&](const QVariant& v) { seen = v.toDouble(); });
  ASSERT_NE(first, nullptr);
  // From here on first is not used, since the replaced animation may be gone.
  auto* second = animate(&owner, "x", 5.0, 9.0, StudioMotion::quick, [&](const QVariant& v) { seen = v.toDouble(); });
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(pellavo::test::waitUntil([&] { return seen == 9.0; }));
}
