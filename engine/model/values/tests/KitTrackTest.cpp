/*
 * Checks the easing names and the value of each curve at chosen points. The expected numbers are
 * written out from the formulas, so a changed constant or a reordered enum shows up here.
 */
#include "engine/model/values/KitTrack.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellavo;
using Ease = KitTrack::Ease;

TEST(KitTrack, NamesRoundTripAndUnknownIsNone) {
  const char* names[] = {"linear", "in", "out", "inOut", "back", "hold", "expoIn", "expoOut", "sine", "elastic"};
  for (int i = 0; i < 10; ++i) {
    const auto e = KitTrack::easeFromString(QString::fromLatin1(names[i]));
    ASSERT_TRUE(e.has_value()) << names[i];
    // Pins the enum's numeric order as well as the names, since toString() uses the value as an
    // index.
    EXPECT_EQ(static_cast<int>(*e), i);
    EXPECT_EQ(KitTrack::toString(*e), QString::fromLatin1(names[i]));
  }
  // Matching is exact, so a changed capital, an empty text or a trailing blank gives none.
  for (const char* bad : {"", "Linear", "inout", "ease", "linear "})
    EXPECT_FALSE(KitTrack::easeFromString(QString::fromLatin1(bad))) << bad;
}

TEST(KitTrack, CurveValues) {
  struct Case { Ease ease; double u; double expected; };
  // Values of u outside 0...1 appear for the two expo curves, which are clamped at one end. For
  // elastic at 0.5 the sine's factor is 10 * 0.5 - 0.75 = 4.25.
  const Case cases[] = {
      {Ease::linear, 0.25, 0.25},
      {Ease::in, 0.5, 0.125},
      {Ease::out, 0.5, 0.875},
      {Ease::inOut, 0.25, 0.15625},
      {Ease::inOut, 0.5, 0.5},
      {Ease::back, 0.0, 1 - 2.4 + 1.4},  // starts at 0 …
      {Ease::back, 0.5, 1 + 2.4 * -0.125 + 1.4 * 0.25},  // … and overshoots past the straight line
      {Ease::back, 1.0, 1.0},
      {Ease::hold, 0.99, 0.0},
      {Ease::expoIn, 0.0, 0.0},
      {Ease::expoIn, -1.0, 0.0},
      {Ease::expoIn, 1.0, 1.0},
      {Ease::expoIn, 0.5, std::pow(2.0, -5)},
      {Ease::expoOut, 1.0, 1.0},
      {Ease::expoOut, 2.0, 1.0},
      {Ease::expoOut, 0.5, 1 - std::pow(2.0, -5)},
      {Ease::sine, 0.5, 0.5},
      {Ease::sine, 1.0, 1.0},
      {Ease::elastic, 0.0, 0.0},
      {Ease::elastic, 1.0, 1.0},
      {Ease::elastic, 0.5, std::pow(2.0, -5) * std::sin(4.25 * 2 * M_PI / 3) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KitTrack::toString(c.ease).toStdString() + " at " + std::to_string(c.u));
    // The results come from floating-point sums and powers, so they are compared within a small
    // tolerance, not for equality.
    EXPECT_NEAR(KitTrack::apply(c.ease, c.u), c.expected, 1e-12);
  }
}
