#include "platform/gfx/UiFont.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

using namespace pellavo::gfx;

TEST(UiFont, ResolvesInterInEveryWeight) {
  ASSERT_EQ(uiFamily(), QStringLiteral("Inter"));
  for (UiWeight weight : {UiWeight::regular, UiWeight::medium, UiWeight::semibold, UiWeight::bold}) {
    const QFontInfo info(uiFont(13, weight));
    EXPECT_EQ(info.family(), QStringLiteral("Inter")) << static_cast<int>(weight);
  }
  // The static cuts differ: a bold line is wider than a regular one.
  EXPECT_GT(QFontMetricsF(uiFont(13, UiWeight::bold)).horizontalAdvance(QStringLiteral("Kameralar")),
            QFontMetricsF(uiFont(13, UiWeight::regular)).horizontalAdvance(QStringLiteral("Kameralar")));
}

TEST(UiFont, PixelsBecomePointsAtTheLogicalDpi) {
  struct Case { double px, dpi, pt; };
  for (const Case& c : {Case{13, 96, 9.75}, Case{13, 72, 13}, Case{12, 144, 6}, Case{10, 0, 7.5}})
    EXPECT_DOUBLE_EQ(pointSizeForPixels(c.px, c.dpi), c.pt) << c.px << " px at " << c.dpi;
  // A 13-pixel font really is 13 pixels: its em square, not a third more.
  const QFont font = uiFont(13);
  EXPECT_NEAR(QFontInfo(font).pixelSize(), 13, 1);
}

TEST(UiFont, DigitsTakeEqualCells) {
  const QFont font = uiFont(13, UiWeight::semibold);
  const double cell = digitCellWidth(font);
  EXPECT_GT(cell, 0);
  EXPECT_DOUBLE_EQ(digitTextWidth(font, QStringLiteral("11:11")), digitTextWidth(font, QStringLiteral("00:00")));
  EXPECT_DOUBLE_EQ(digitTextWidth(font, QStringLiteral("1920")), 4 * cell);
  // Without cells the font's proportional "1" is narrower: the helper is what makes them equal.
  const QFontMetricsF metrics(font);
  EXPECT_LT(metrics.horizontalAdvance(QStringLiteral("11:11")), metrics.horizontalAdvance(QStringLiteral("00:00")));
}
