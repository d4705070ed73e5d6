#include "vision/matte/RVMatte.h"

#include "platform/MediaClock.h"
#include "vision/matte/tests/TestModel.h"
#include "test/support/WaitUntil.h"


#include <gtest/gtest.h>

#include <cstdlib>

namespace pellavo::matte {
namespace {

void expectRect(const RectF& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.minX(), x, 1e-4);
  EXPECT_NEAR(r.minY(), y, 1e-4);
  EXPECT_NEAR(r.width(), w, 1e-4);
  EXPECT_NEAR(r.height(), h, 1e-4);
}

TEST(RVMatteTest, FullRegionCoversThePictureIn16By9) {
  expectRect(RVMatte::fullRegion(1280, 720), 0, 0, 1, 1);
  expectRect(RVMatte::fullRegion(1920, 1080), 0, 0, 1, 1);
  expectRect(RVMatte::fullRegion(1440, 1080), -1.0 / 6, 0, 4.0 / 3, 1);
  expectRect(RVMatte::fullRegion(1920, 800), 0, (1 - 1080.0 / 800) / 2, 1, 1080.0 / 800);
}

TEST(RVMatteTest, PersonRegionRules) {
  const RectF full(0, 0, 1, 1);
  // A small person: grown, made 16:9, lifted to the least height of 432 rows, kept inside.
  const RectF small = RVMatte::personRegion(1920, 1080, RectF(0.45, 0.3, 0.1, 0.2), full);
  EXPECT_NEAR(small.height() * 1080, 432, 1e-6);
  EXPECT_NEAR(small.width() / small.height() * 1920 / 1080, 16.0 / 9, 1e-6);
  EXPECT_GE(small.minX(), 0);
  // A person near the left edge is kept inside the picture.
  const RectF left = RVMatte::personRegion(1920, 1080, RectF(0.0, 0.2, 0.1, 0.3), full);
  EXPECT_NEAR(left.minX(), 0, 1e-9);
  // A tall person gives the full region.
  expectRect(RVMatte::personRegion(1920, 1080, RectF(0.4, 0.0, 0.2, 0.9), full), 0, 0, 1, 1);
}

// A 1280 × 720 alpha with a white box at (x, y, w, h) in rows from the top.
cv::Mat alphaWithBox(int x, int y, int w, int h) {
  cv::Mat a(kRvmHeight, kRvmWidth, CV_8U, cv::Scalar(0));
  if (w > 0) a(cv::Rect(x, y, w, h)).setTo(255);
  return a;
}

TEST(RVMatteTest, TrackingFollowsWithHysteresisAndEdges) {
  FakeMediaClock clock;
  RVMatte rvm;
  const RectF full(0, 0, 1, 1);
  RVState s;
  s.region = RectF(0.25, 0.2, 0.5, 0.5);
  s.memory["r1i"] = cv::Mat(1, 1, CV_32F);
  const RectF before = s.region;
  // Standing at the left edge of a region that could grow left: moved at once.
  rvm.track(alphaWithBox(8, 100, 200, 500), s, 1920, 1080, full);
  EXPECT_LT(s.region.minX(), before.minX() - 0.05);
  // Nobody: the region stays for 0.5 s, then returns to full and the memory is cleared.
  s.memory["r1i"] = cv::Mat(1, 1, CV_32F);
  const RectF kept = s.region;
  rvm.track(alphaWithBox(0, 0, 0, 0), s, 1920, 1080, full);
  clock.advance(0.4);
  rvm.track(alphaWithBox(0, 0, 0, 0), s, 1920, 1080, full);
  expectRect(s.region, kept.minX(), kept.minY(), kept.width(), kept.height());
  EXPECT_FALSE(s.memory.empty());
  clock.advance(0.2);
  rvm.track(alphaWithBox(0, 0, 0, 0), s, 1920, 1080, full);
  expectRect(s.region, 0, 0, 1, 1);
  EXPECT_TRUE(s.memory.empty());
}

TEST(RVMatteTest, NoRoiSwitch) {
  ::setenv("PELLAVO_NOROI", "1", 1);
  EXPECT_FALSE(RVMatte().roiEnabled());
  ::unsetenv("PELLAVO_NOROI");
  EXPECT_TRUE(RVMatte().roiEnabled());
}

PixelBufferRef picture(int w, int h, const cv::Rect& person) {
  auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
  b->clear();
  for (int y = person.y; y < person.y + person.height; ++y)
    for (int x = person.x; x < person.x + person.width; ++x) std::fill_n(b->row(y) + 4 * x, 4, uint8_t(255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->row(y)[4 * x + 3] = 255;
  return b;
}

float memoryValue(const RVState& s) {
  auto it = s.memory.find("r1i");
  return it == s.memory.end() ? -1 : it->second.ptr<float>()[0];
}

TEST(RVMatteTest, RecurrentMemoryIsCarriedAndReset) {
  TestModel made;
  ASSERT_TRUE(made.made) << "python3-onnx makes the test network";
  FakeMediaClock clock;
  RVMatte rvm;
  rvm.setModelFileForTests(made.file);
  std::shared_ptr<RVModel> model;
  ASSERT_TRUE(test::waitUntil([&] { return (model = rvm.readyModel()) != nullptr; }));

  RVState s;
  const auto person = picture(640, 360, cv::Rect(280, 60, 80, 300));
  auto out = rvm.run(person, s, *model);
  ASSERT_TRUE(out);
  EXPECT_EQ(s.carried, 0);  // the first picture goes with zero memory
  EXPECT_FLOAT_EQ(memoryValue(s), 1);
  EXPECT_EQ(out->alpha->row(360)[4 * 640 + 1], 255);  // pha: the person is white
  rvm.run(person, s, *model);
  EXPECT_EQ(s.carried, 1);
  EXPECT_FLOAT_EQ(memoryValue(s), 2);

  // A new picture size starts afresh with the full region.
  rvm.run(picture(960, 540, cv::Rect(420, 100, 120, 440)), s, *model);
  EXPECT_FLOAT_EQ(memoryValue(s), 1);
  expectRect(s.region, 0, 0, 1, 1);

  // Half a second without a person clears the memory once the region is not full.
  s.region = RectF(0.2, 0, 0.6, 0.6);
  const auto empty = picture(960, 540, cv::Rect(0, 0, 0, 0));
  rvm.run(empty, s, *model);
  clock.advance(0.6);
  rvm.run(empty, s, *model);
  expectRect(s.region, 0, 0, 1, 1);
  EXPECT_TRUE(s.memory.empty());

  // With the region switched off the region is always full and tracking never runs.
  rvm.setRoiEnabled(false);
  RVState off;
  const auto corner = picture(960, 540, cv::Rect(0, 300, 60, 240));
  for (int i = 0; i < 3; ++i) rvm.run(corner, off, *model);
  expectRect(off.region, 0, 0, 1, 1);
  EXPECT_FLOAT_EQ(memoryValue(off), 3);
}

TEST(RVMatteTest, BigRegionJumpClearsTheMemory) {
  TestModel made;
  ASSERT_TRUE(made.made);
  FakeMediaClock clock;
  RVMatte rvm;
  rvm.setModelFileForTests(made.file);
  std::shared_ptr<RVModel> model;
  ASSERT_TRUE(test::waitUntil([&] { return (model = rvm.readyModel()) != nullptr; }));
  RVState s;
  s.frameWidth = 1920;
  s.frameHeight = 1080;
  s.region = RectF(0.5, 0.3, 0.4, 0.4);
  // The person stands at the left edge of a region on the right: the region
  // jumps to them at once, and so far that the memory starts afresh.
  const auto p = picture(1920, 1080, cv::Rect(970, 400, 40, 400));
  rvm.run(p, s, *model);
  EXPECT_LT(s.region.minX(), 0.35);
  EXPECT_EQ(s.resets, 1);
  EXPECT_TRUE(s.memory.empty());
}

}  // namespace
}  // namespace pellavo::matte
