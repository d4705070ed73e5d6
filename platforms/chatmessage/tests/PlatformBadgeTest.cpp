#include "platforms/chatmessage/PlatformBadge.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace pellavo {
namespace {

QImage badge(Platform platform, bool circular, int width = 100, int height = 100) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawPlatformBadge(p, platform, circular, QRectF(0, 0, width, height));
  return image;
}

TEST(PlatformGlyph, OtherPlatformsAreAPlainGreyTileOrDisc) {
  for (bool circular : {false, true}) {
    const QImage image = badge(Platform::telegram, circular);
    const QColor centre = image.pixelColor(50, 50);
    EXPECT_NEAR(centre.redF(), 0.45, 0.01);
    EXPECT_EQ(centre.red(), centre.blue());
    // Nothing drawn over the tile: a point off-centre has the same grey.
    EXPECT_EQ(image.pixelColor(30, 65), centre);
    // The disc leaves its corners clear; the rounded tile too, at the very corner.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
  }
}

TEST(PlatformGlyph, YouTubeTileIsABandOfSeventyTwoPercentHeight) {
  const QImage image = badge(Platform::youtube, false);
  EXPECT_EQ(image.pixelColor(50, 10).alpha(), 0);  // above the band
  EXPECT_EQ(image.pixelColor(50, 90).alpha(), 0);  // below it
  EXPECT_GT(image.pixelColor(10, 50).red(), 240);  // the red band
  EXPECT_LT(image.pixelColor(10, 50).green(), 20);
  EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));  // the play mark
}

TEST(PlatformGlyph, TwitchScreenIsAHoleAndItsEyesAreSolid) {
  const QImage image = badge(Platform::twitch, false);
  // Mark box: height 60, width 60 × 24/28, centred; screen and eyes in its grid.
  const double gh = 60, gw = gh * 2400 / 2800, left = 50 - gw / 2, topY = 50 - gh / 2 + 0.02 * gh;
  auto at = [&](double gx, double gy) { return image.pixelColor(int(left + gx / 24 * gw), int(topY + gy / 28 * gh)); };
  EXPECT_EQ(at(12.5, 8.5), QColor(Qt::white));   // left eye
  EXPECT_EQ(at(18, 8.5), QColor(Qt::white));     // right eye
  EXPECT_NE(at(8, 8.5), QColor(Qt::white));      // inside the screen: the purple shows through
  EXPECT_EQ(at(3, 8.5), QColor(Qt::white));      // the outline's left side
  EXPECT_GT(at(8, 8.5).blue(), 240);
}

TEST(PlatformGlyph, KickAndXMarksFollowTheWidthOnly) {
  // A wide, low rectangle: the mark's square is sized from the width.
  for (Platform platform : {Platform::kick, Platform::x}) {
    const QImage narrow = badge(platform, false, 100, 100);
    const QImage wide = badge(platform, false, 160, 100);
    int narrowMark = 0, wideMark = 0;
    const QColor markColour = platform == Platform::kick ? QColor(Qt::black) : QColor(Qt::white);
    for (int x = 0; x < 100; ++x) narrowMark += narrow.pixelColor(x, 50) == markColour;
    for (int x = 0; x < 160; ++x) wideMark += wide.pixelColor(x, 50) == markColour;
    EXPECT_GT(wideMark, narrowMark * 1.3) << int(platform);
  }
}

TEST(PlatformGlyph, PainterStateDoesNotLeak) {
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setPen(QPen(Qt::red, 3));
  p.setBrush(Qt::green);
  const QTransform before = p.transform();
  drawPlatformBadge(p, Platform::x, true, QRectF(0, 0, 40, 40));
  EXPECT_EQ(p.pen().color(), QColor(Qt::red));
  EXPECT_EQ(p.pen().widthF(), 3);
  EXPECT_EQ(p.brush().color(), QColor(Qt::green));
  EXPECT_EQ(p.transform(), before);
}

TEST(PlatformGlyph, TwitchPathFitsItsRectangleEitherWay) {
  const QRectF r(10, 20, 24, 28);
  for (bool flipped : {false, true}) {
    const QPainterPath path = twitchGlyphPath(flipped, r);
    EXPECT_EQ(path.boundingRect(), r);
  }
  // The tail point (6, 28) sits at the bottom in y-down, at the top edge's opposite in y-up.
  EXPECT_TRUE(twitchGlyphPath(false, r).contains(QPointF(10 + 6.5, 20 + 27)));
  EXPECT_TRUE(twitchGlyphPath(true, r).contains(QPointF(10 + 6.5, 48 - 27)));
}

}  // namespace
}  // namespace pellavo
