/*
 * Checks the scaling code that draws a cropped 32-bit picture over black into an RGB32 image.
 * Gradients made in memory go through scaleOverBlack and are compared with QPainter's smooth
 * drawing within a small tolerance, because two filters need not round alike.
 * scaleChangedOverBlack is held to exact equality instead, since its result has to be
 * interchangeable with a whole scale by the same code. The last cases cover a one-pixel source and
 * arguments that must be refused.
 */
#include "studio/widgets/monitor/MonitorScale.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pellavo {
namespace {

// A smooth picture whose channels run in different directions (a swapped
// channel or a shifted crop shows as a large difference), premultiplied, with
// alpha falling across it when `translucent`.
QImage gradient(int w, int h, bool translucent) {
  QImage image(w, h, translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Alpha runs from 255 in the left column to 55 in the right one. The max() keeps a picture
      // one pixel wide from dividing by zero.
      const int a = translucent ? 255 - 200 * x / std::max(1, w - 1) : 255;
      // Blue cannot go negative: at the bottom right corner, with red and green at 255, it is 255
      // - 127 - 85 = 43.
      const int r = 255 * x / std::max(1, w - 1), g = 255 * y / std::max(1, h - 1), b = 255 - r / 2 - g / 3;
      // setPixel stores the value as given in a premultiplied image, so the colours have to be
      // multiplied by alpha here.
      image.setPixel(x, y, qRgba(r * a / 255, g * a / 255, b * a / 255, a));
    }
  return image;
}

// What Qt's smooth drawing of the same crop over black gives.
QImage qtScaled(const QImage& source, const QRectF& from, QSize size) {
  QImage out(size, QImage::Format_RGB32);
  // A new QImage has undefined contents, and translucent source pixels blend with whatever is
  // already there.
  out.fill(Qt::black);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, size.width(), size.height()), source, from);
  return out;
}

// Takes the worst single channel over the picture, not an average, so one bad pixel is enough to
// fail. It walks the size of `a`, so `b` must be at least as large. Alpha is left out.
int largestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

TEST(MonitorScale, MatchesQtSmoothDrawingOverBlack) {
  struct Case {
    const char* what;
    QSize source;
    QRectF from;
    QSize target;
    bool translucent;
  };
  const Case cases[] = {
      {"a full-HD program into a monitor, cropped to fill", {1920, 1080}, {0.0, 0.0, 1920, 1080}, {1002, 563}, false},
      {"cropped on both sides", {1920, 1080}, {240, 0, 1440, 1080}, {400, 300}, false},
      {"enlarged", {160, 90}, {0, 0, 160, 90}, {401, 227}, false},
      {"translucent over black", {640, 360}, {0, 0, 640, 360}, {333, 187}, true},
      {"a tall crop of odd sizes", {97, 301}, {0, 50.5, 97, 200}, {61, 129}, false},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as the loop shares its assertions between cases.
    SCOPED_TRACE(c.what);
    const QImage source = gradient(c.source.width(), c.source.height(), c.translucent);
    QImage ours(c.target, QImage::Format_RGB32);
    ASSERT_TRUE(scaleOverBlack(source.constBits(), int(source.bytesPerLine()), source.width(), source.height(), c.from,
                               ours));
    // Within a few levels of Qt's own (its rounding and edge handling differ slightly).
    EXPECT_LE(largestDifference(ours, qtScaled(source, c.from, c.target)), 4);
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) ASSERT_EQ(qAlpha(ours.pixel(x, y)), 255);
  }
}

// A scale kept from one picture and scaled again only where the next one
// changed holds the bytes a whole scale of the next one makes.
TEST(MonitorScale, ScalingOnlyWhatReadsChangedPixelsGivesTheWholeScale) {
  struct Case {
    const char* what;
    QSize source;
    QRectF from;
    QSize target;
    std::vector<QRect> changed;
  };
  const Case cases[] = {
      {"a program's two layers", {1920, 1080}, {0, 0, 1920, 1080}, {1002, 563},
       {{96, 86, 807, 455}, {1017, 86, 807, 455}}},
      {"the corners", {640, 360}, {0, 0, 640, 360}, {333, 187}, {{0, 0, 1, 1}, {639, 359, 1, 1}}},
      {"cropped, the change partly outside the crop", {640, 360}, {80, 0, 480, 360}, {200, 150}, {{20, 100, 100, 50}}},
      {"enlarged", {160, 90}, {0, 0, 160, 90}, {401, 227}, {{50, 30, 3, 2}}},
      {"overlapping areas, one past the picture", {300, 200}, {0, 0, 300, 200}, {151, 99},
       {{10, 10, 100, 100}, {50, 50, 400, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage before = gradient(c.source.width(), c.source.height(), false);
    // A deep copy, so painting the changes leaves `before` as it was for the first scale.
    QImage after = before.copy();
    for (const QRect& area : c.changed) {
      // Clips the painting to the picture: {50, 50, 400, 30} in a 300 x 200 picture covers columns
      // 50 to 299. The scaler still gets the unclipped list and has to cope with it.
      const QRect inside = area.intersected(after.rect());
      // QRect's bottom() and right() are the last row and column inside the area, hence <=. The
      // pattern jumps sharply between neighbours, so an output pixel left stale stands out from
      // the smooth gradient.
      for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) after.setPixel(x, y, qRgb((x * 13) % 256, (y * 29) % 256, 77));
    }
    // Starts as the full scale of the old picture; the next call must bring it up to date in
    // place.
    QImage kept(c.target, QImage::Format_RGB32);
    ASSERT_TRUE(scaleOverBlack(before.constBits(), int(before.bytesPerLine()), before.width(), before.height(), c.from,
                               kept));
    ASSERT_TRUE(scaleChangedOverBlack(after.constBits(), int(after.bytesPerLine()), after.width(), after.height(),
                                      c.from, kept, c.changed));
    QImage whole(c.target, QImage::Format_RGB32);
    ASSERT_TRUE(scaleOverBlack(after.constBits(), int(after.bytesPerLine()), after.width(), after.height(), c.from,
                               whole));
    // No tolerance here: an output pixel that reads a changed source pixel but was not redone
    // would keep its old value and fail.
    EXPECT_EQ(kept, whole);
  }
}

TEST(MonitorScale, AOnePixelPictureFillsTheView) {
  QImage dot(1, 1, QImage::Format_RGB32);
  dot.setPixel(0, 0, qRgb(10, 200, 30));
  QImage out(7, 5, QImage::Format_RGB32);
  // Filtering has no neighbours to read here, so the edge pixel must be repeated. Mixing in black
  // from outside, or weights that fall short of one, would darken the result.
  ASSERT_TRUE(scaleOverBlack(dot.constBits(), int(dot.bytesPerLine()), 1, 1, QRectF(0, 0, 1, 1), out));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(out.pixel(x, y), qRgb(10, 200, 30));
}

TEST(MonitorScale, RefusesWhatItCannotUse) {
  const QImage source = gradient(8, 8, false);
  QImage out(4, 4, QImage::Format_RGB32);
  out.fill(Qt::red);
  // The stride of 32 is 8 pixels of 4 bytes. The refusals are, in turn, a null source, an empty
  // crop and a target that is not RGB32.
  EXPECT_FALSE(scaleOverBlack(nullptr, 32, 8, 8, QRectF(0, 0, 8, 8), out));
  EXPECT_FALSE(scaleOverBlack(source.constBits(), 32, 8, 8, QRectF(), out));
  QImage wrong(4, 4, QImage::Format_ARGB32);
  EXPECT_FALSE(scaleOverBlack(source.constBits(), 32, 8, 8, QRectF(0, 0, 8, 8), wrong));
  // A refused call must leave the target's pixels alone, so the red fill is still there.
  EXPECT_EQ(out.pixel(2, 2), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace pellavo
