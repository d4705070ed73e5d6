/*
 * Draws small synthetic pictures through the look code and compares pixels, or picture ids where
 * the input must come back untouched. The grade is checked against a direct calculation, and the
 * moving parts by drawing the same moment twice. The grain test repeats the texture's generator
 * calls from the same seed, so that seed has to match the one in the implementation.
 */
#include "sources/looks/Look.h"
#include "sources/looks/LookRender.h"

#include "platform/picture/PictureRenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// Red rises with x, green with y and blue along the diagonal, so a shift or a swapped channel
// changes the pixels. The corner loops are bounded by the size, which lets a picture one pixel
// wide be made too.
QImage fixture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x + y) % 256, 255));
  }
  // A transparent corner.
  for (int y = 0; y < std::min(h, 4); ++y)
    for (int x = 0; x < std::min(w, 4); ++x) image.setPixel(x, y, 0);
  return image;
}

Look warm() {
  Look l;
  l.id = "kit:test/warm";
  // Red is capped at 1 after the gain, so the cube is tested on a clipped range as well as on
  // plain scaling.
  l.grade = [](LookRGB c) { return LookRGB{std::min(c[0] * 1.2f, 1.0f), c[1], c[2] * 0.7f}; };
  return l;
}

QImage draw(const Picture& p, int w, int h) {
  return PictureRenderer().renderImage(p, RectF(0, 0, w, h)).convertToFormat(QImage::Format_ARGB32);
}

// Gives the largest difference found in one channel of one pixel. It walks the size of a, so b
// must be at least as large.
int maxDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return worst;
}

TEST(LookApply, GuardsReturnTheInputItself) {
  const Picture picture = Picture::fromImage(fixture(64, 36));
  const Picture dot = Picture::fromImage(fixture(1, 8));
  const Picture infinite = Picture::color({1, 0, 0, 1});
  // Comparing ids shows that the very same picture came back, not an equal looking one. The amount
  // 0.01 is the limit itself and still counts as nothing to do.
  EXPECT_EQ(Look::apply(picture, warm(), false, 0.01, 0).id(), picture.id());
  EXPECT_EQ(Look::apply(picture, warm(), false, -1, 0).id(), picture.id());
  // One pixel wide is below the minimum of two, even though the height is enough.
  EXPECT_EQ(Look::apply(dot, warm(), false, 1, 0).id(), dot.id());
  EXPECT_EQ(Look::apply(infinite, warm(), false, 1, 0).id(), infinite.id());
}

TEST(LookApply, GradeGoesThroughTheCube) {
  const QImage source = fixture(64, 36);
  const QImage out = draw(Look::apply(Picture::fromImage(source), warm(), false, 1, 0), 64, 36);
  QImage expected = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) {
      const QRgb p = expected.pixel(x, y);
      if (!qAlpha(p)) continue;
      // Worked out on 8-bit values: red 200 becomes 240, red 239 would be 287 and is held at 255,
      // and blue 100 becomes 70.
      expected.setPixel(x, y, qRgba(std::min(255, static_cast<int>(std::lround(qRed(p) * 1.2))), qGreen(p),
                                    static_cast<int>(std::lround(qBlue(p) * 0.7)), 255));
    }
  // The two steps of tolerance leave room for interpolation between cube entries and for rounding.
  EXPECT_LE(maxDifference(out, expected), 2);
  EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);  // transparent pixels stay transparent
}

TEST(LookApply, SameTimeSamePixels) {
  Look look = warm();
  look.weave = 1;
  look.soften = 0.5f;
  const Picture picture = Picture::fromImage(fixture(96, 54));
  const QImage a = draw(Look::apply(picture, look, false, 1, 2.01), 96, 54);
  const QImage b = draw(Look::apply(picture, look, false, 1, 2.01), 96, 54);
  EXPECT_EQ(a, b);
  // Low power drops weave and softening: only the grade remains.
  const QImage fast = draw(Look::apply(picture, look, true, 1, 2.01), 96, 54);
  EXPECT_EQ(fast, draw(Look::apply(picture, warm(), false, 1, 2.01), 96, 54));
  // Without this check the equal results above would also pass if weave and softening did nothing.
  EXPECT_NE(a, fast);
}

TEST(LookGrain, TextureFromTheGenerator) {
  const QImage& t = lookGrainTexture();
  ASSERT_EQ(t.size(), QSize(256, 256));
  uint64_t state = 0x2545F4914F6CDD1DULL;
  for (int field = 0; field < 4; ++field) {
    // The state carries over from round to round, so these are the same four fields the texture is
    // made of.
    const auto f = lookNoiseField(state, 256);
    double mean = 0, var = 0;
    for (float v : f) mean += v;
    mean /= f.size();
    for (float v : f) var += (v - mean) * (v - mean);
    EXPECT_NEAR(mean, 0, 1e-5);
    EXPECT_NEAR(std::sqrt(var / f.size()), 1, 1e-4);
  }
  double sum = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) sum += qRed(t.pixel(x, y));
  // Storing a channel drops its fraction, which lowers the average by about half a step, and the
  // tolerance of 1 covers that.
  EXPECT_NEAR(sum / 65536, 127.5, 1.0);  // centred on grey
  EXPECT_EQ(qAlpha(t.pixel(0, 0)), 255);
}

}  // namespace
}  // namespace pellavo
