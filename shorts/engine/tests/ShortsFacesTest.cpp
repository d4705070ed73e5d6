// The main face of a still picture: the widest, y from the top; none without one.

#include "shorts/preview/ShortsFaces.h"

#include "vision/faces/BlazeFaceDetector.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;

TEST(ShortsFaces, TheWidestFaceWinsWithItsCentreFromTheTop) {
  EXPECT_FALSE(faceBox(std::nullopt));
  EXPECT_FALSE(faceCenterX(std::nullopt));
  QImage blank(320, 180, QImage::Format_RGB32);
  blank.fill(QColor(200, 200, 205));
  EXPECT_FALSE(faceBox(blank));

  if (!BlazeFaceDetector().available()) GTEST_SKIP() << "no face model in this tree";
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  ASSERT_FALSE(portrait.isNull());
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(QColor(200, 200, 205));
  {
    QPainter p(&image);
    p.drawImage(QRect(20, 0, 160, 160), portrait);     // small, high on the left
    p.drawImage(QRect(360, 80, 280, 280), portrait);   // wide, low on the right
  }
  const auto box = faceBox(image);
  ASSERT_TRUE(box);
  EXPECT_GT(box->x, 360 / 640.0);
  EXPECT_GT(box->y, 0.5);
  EXPECT_DOUBLE_EQ(box->t, 0);
  EXPECT_DOUBLE_EQ(*faceCenterX(image), box->x);
}
