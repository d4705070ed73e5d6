#include "platform/gfx/QrImage.h"

#include <gtest/gtest.h>

namespace pellavo::gfx {
namespace {

TEST(QrImage, EightPixelModulesWithAQuietFinderCorner) {
  const auto image = qrImage(QStringLiteral("pellavo-kumanda://pair?c=ABCDEFGHJK&n=Stüdyo"));
  ASSERT_TRUE(image);
  // Version 3 or 4 for a text this long: 29 or 33 modules, each 8 pixels.
  EXPECT_EQ(image->width(), image->height());
  EXPECT_EQ(image->width() % 8, 0);
  EXPECT_GE(image->width() / 8, 25);
  // The top-left finder pattern: dark outer ring, light ring, dark centre.
  EXPECT_EQ(image->pixel(4, 4), qRgb(0, 0, 0));
  EXPECT_EQ(image->pixel(8 + 4, 8 + 4), qRgb(255, 255, 255));
  EXPECT_EQ(image->pixel(24 + 4, 24 + 4), qRgb(0, 0, 0));
}

TEST(QrImage, TheSameTextGivesTheCachedImageAndTooLongATextNone) {
  const auto first = qrImage(QStringLiteral("https://example.invalid/app"));
  const auto again = qrImage(QStringLiteral("https://example.invalid/app"));
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->cacheKey(), again->cacheKey());
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(qrImage(QString::number(i)));
  EXPECT_FALSE(qrImage(QString(4000, QLatin1Char('x'))));
}

}  // namespace
}  // namespace pellavo::gfx
