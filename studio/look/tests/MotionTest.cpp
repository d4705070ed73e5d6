/*
 * Covers the motion presets as plain curves and animate as the helper that runs them. The first
 * test samples each spring by time, then its easing curve by fraction. The second runs animate
 * under the instant switch and without it.
 */
#include "studio/look/StudioMotion.h"

#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QVariantAnimation>

using namespace pellavo;

TEST(StudioMotion, SpringsStartAtZeroAndSettleAtOne) {
  for (const Motion& m : {StudioMotion::snappy, StudioMotion::smooth, StudioMotion::press}) {
    EXPECT_DOUBLE_EQ(m.springProgress(0), 0);
    // At the settle time the raw spring need only be within 0.001 of 1, while the easing curve
    // must end on exactly 1, so an animation lands on its target value.
    EXPECT_NEAR(m.springProgress(m.settleSeconds()), 1, 0.001);
    // Underdamped: it overshoots a little, never wildly.
    double peak = 0;
    for (double t = 0; t < m.settleSeconds(); t += 0.001) peak = std::max(peak, m.springProgress(t));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.05);
    const QEasingCurve curve = m.easing();
    EXPECT_NEAR(curve.valueForProgress(0), 0, 1e-9);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
  }
  // A stiffer spring gets there sooner.
  EXPECT_GT(StudioMotion::snappy.springProgress(0.1), StudioMotion::smooth.springProgress(0.1));
  EXPECT_DOUBLE_EQ(StudioMotion::quick.settleSeconds(), 0.14);
}

TEST(StudioMotion, InstantSwitchJumpsToTheEnd) {
  QObject owner;
  double seen = -1;
  StudioMotion::setInstant(true);
  EXPECT_EQ(animate(&owner, "x", 0.0, 5.0, StudioMotion::snappy, [&](const QVariant& v) { seen = v.toDouble(); }), nullptr);
  EXPECT_DOUBLE_EQ(seen, 5.0);
  // The switch is static state, so it has to go off here: left on, the next animate would return
  // null and fail the assertion.
  StudioMotion::setInstant(false);

  // Animated, a second run of the same key replaces the first.
  auto* first = animate(&owner, "x", 0.0, 5.0, StudioMotion::quick, [&](const QVariant& v) { seen = v.toDouble(); });
  ASSERT_NE(first, nullptr);
  auto* second = animate(&owner, "x", 5.0, 9.0, StudioMotion::quick, [&](const QVariant& v) { seen = v.toDouble(); });
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(pellavo::test::waitUntil([&] { return seen == 9.0; }, 5));
}
