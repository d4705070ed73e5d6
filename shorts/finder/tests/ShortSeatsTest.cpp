// Speaker seats from the faces seen over a short's frames.

#include "shorts/finder/ShortAI.h"

#include "platform/picture/ImageCover.h"
#include "platform/picture/PixelBuffer.h"
#include "vision/faces/BlazeFaceDetector.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using Seen = ShortGroup::Seen;

// Two people at x 0.3 and 0.7 over `frames` frames; the right one talks in frame 2.
std::vector<Seen> twoPeople(int frames) {
  // The left face swings between x 0.30 and 0.31, so a seat has to hold together through small
  // movement, while the right one stays still and can be checked exactly.
  std::vector<Seen> out;
  for (int f = 0; f < frames; ++f) {
    out.push_back({double(f), 0.30 + 0.01 * (f % 2), 0.4, 0.12, 0.2, 0.1});
    out.push_back({double(f), 0.70, 0.45, 0.14, 0.22, f == 2 ? 0.6 : 0.2});
  }
  return out;
}

TEST(ShortSeats, TwoSteadyClustersAreTwoSeatsWithStripsAndTalk) {
  EXPECT_FALSE(ShortGroup::findSeats(twoPeople(3), 3));  // too few frames to tell
  std::vector<Seen> seen = twoPeople(5);
  // In one of five frames this face falls short of a seat; the count of two below fails if it
  // becomes a third.
  seen.push_back({4, 0.95, 0.5, 0.05, 0.05, 0});  // a face passing by once
  const auto seats = ShortGroup::findSeats(seen, 5);
  // This stops the test at once on an empty result, because the lines below dereference it.
  ASSERT_TRUE(seats);
  ASSERT_EQ(seats->size(), 2u);
  const ShortGroup::Seat& left = (*seats)[0];
  const ShortGroup::Seat& right = (*seats)[1];
  EXPECT_NEAR(left.x, 0.30, 0.011);
  EXPECT_DOUBLE_EQ(left.w, 0.12);
  EXPECT_DOUBLE_EQ(right.x, 0.70);
  EXPECT_DOUBLE_EQ(right.h, 0.22);
  // A cell holds edges, not a width: the right one runs from about 0.5 to 1. The shared edge lies
  // halfway between the seats, (0.30 + 0.70) / 2 = 0.5, and the tolerance allows for the left
  // face's swing.
  EXPECT_EQ(left.cell.size(), 4u);
  EXPECT_DOUBLE_EQ(left.cell[0], 0);
  EXPECT_NEAR(left.cell[2], 0.5, 0.011);
  EXPECT_NEAR(right.cell[0], 0.5, 0.011);
  EXPECT_DOUBLE_EQ(right.cell[2], 1);
  EXPECT_DOUBLE_EQ(right.cell[3], 1);
  ASSERT_EQ(right.talk.size(), 5u);
  // The right face's usual opening is 0.2, so frame 2 adds 0.6 − 0.2 = 0.4. The left face never
  // departs from its 0.1 and gives exactly 0.
  EXPECT_NEAR(ShortGroup::talkAmount(right.talk, 0, 10), 0.4, 1e-9);  // only frame 2 is above the usual
  EXPECT_DOUBLE_EQ(ShortGroup::talkAmount(left.talk, 0, 10), 0);
  EXPECT_TRUE(ShortGroup::isGroup(seats));
}

TEST(ShortSeats, OneSteadyPersonOrNoFaceIsNoGroup) {
  std::vector<Seen> one;
  for (int f = 0; f < 6; ++f) one.push_back({double(f), 0.5, 0.4, 0.3, 0.4, 0.1});
  one.push_back({2, 0.1, 0.4, 0.1, 0.1, 0});  // someone in two of six frames: under 40 %
  one.push_back({3, 0.1, 0.4, 0.1, 0.1, 0});
  // Two of six is 33 %, which leaves only the person at 0.5, and one seat is not enough for a
  // result.
  EXPECT_FALSE(ShortGroup::findSeats(one, 6));
  EXPECT_FALSE(ShortGroup::findSeats({}, 6));
}

TEST(ShortSeats, TwoPeopleInAFrameAreTwoFacesInTopLeftFractions) {
  if (!BlazeFaceDetector().available()) GTEST_SKIP() << "no face model in this tree";
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  ASSERT_FALSE(portrait.isNull());
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(QColor(200, 200, 205));
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are read.
    QPainter p(&image);
    // As fractions this portrait spans x 0.03 to 0.41 with its middle at y 0.33; the other spans x
    // 0.59 to 0.97 with its middle at y 0.67. A y measured from the bottom would swap the two
    // heights and fail the checks.
    p.drawImage(QRect(20, 0, 240, 240), portrait);     // high on the left
    p.drawImage(QRect(380, 120, 240, 240), portrait);  // low on the right
  }
  const PixelBufferRef picture = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  ASSERT_TRUE(picture);
  drawImageCovering(image, *picture);
  std::vector<Seen> seen = ShortGroup::frameFaces(*picture, 2.5);
  ASSERT_EQ(seen.size(), 2u);
  // The test relies on no order from the detector, so it sorts left to right before telling the
  // two apart.
  std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.x < b.x; });
  EXPECT_DOUBLE_EQ(seen[0].t, 2.5);
  EXPECT_GT(seen[0].x, 20 / 640.0);
  EXPECT_LT(seen[0].x, 260 / 640.0);
  EXPECT_LT(seen[0].y, 0.5);  // the upper portrait
  EXPECT_GT(seen[1].x, 380 / 640.0);
  EXPECT_GT(seen[1].y, 0.5);
  for (const Seen& s : seen) {
    EXPECT_GT(s.w, 0.05);
    EXPECT_GE(s.open, 0);
  }
}

TEST(ShortSeats, APictureWithoutFacesGivesNone) {
  const PixelBufferRef black = PixelBuffer::make(320, 180, PixelFormat::bgra);
  ASSERT_TRUE(black);
  black->clear();
  EXPECT_TRUE(ShortGroup::frameFaces(*black, 1.5).empty());
}

}  // namespace
}  // namespace pellavo::shorts
