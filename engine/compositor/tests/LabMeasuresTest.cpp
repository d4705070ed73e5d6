/*
 * Pins down the numbers the lab reports: PSNR and byte differences on flat pictures whose results
 * can be worked out by hand, the loss of an H.264 round trip, and how words given to the sub-modes
 * are read. Flat colours make every pixel contribute the same error, so one pixel's sum is the
 * whole picture's result.
 */
#include "engine/compositor/lab/LabMeasures.h"
#include "engine/compositor/lab/LabModes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo::lab {
namespace {

PixelBufferRef filled(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  PixelBufferRef p = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = p->row(y) + 4 * x;
      px[0] = b, px[1] = g, px[2] = r, px[3] = a;
    }
  return p;
}

TEST(LabMeasures, PsnrAndByteDifferences) {
  const auto a = filled(8, 4, 100, 100, 100);
  const auto same = psnr(*a, *filled(8, 4, 100, 100, 100));
  ASSERT_TRUE(same);
  // Equal pictures would divide by zero. With the error floored at 1e-9 the result is 10 ·
  // log10(65025 / 1e-9), about 138.13 dB.
  EXPECT_NEAR(same->decibels, 138.13, 0.005);  // the floored error
  EXPECT_EQ(same->meanDifference, 0);
  // Blue 10 off everywhere: mse 100 / 3; alpha is not compared.
  const auto off = psnr(*a, *filled(8, 4, 110, 100, 100, 0));
  ASSERT_TRUE(off);
  EXPECT_NEAR(off->decibels, 10 * std::log10(65025.0 / (100.0 / 3)), 1e-9);
  EXPECT_NEAR(off->meanDifference, 10.0 / 3, 1e-9);

  const auto d = compareBytes(*a, *filled(8, 4, 110, 100, 103, 255));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->largest, 10);
  // Unlike the PSNR, this counts alpha as a fourth byte: (10 + 0 + 3 + 0) / 4.
  EXPECT_DOUBLE_EQ(d->mean, 13.0 / 4);
  EXPECT_DOUBLE_EQ(d->over2, 50);  // blue 10 and red 3 of the four bytes
  EXPECT_DOUBLE_EQ(d->over8, 25);
}

TEST(LabMeasures, PicturesOfDifferentSizesAreNotCompared) {
  const auto a = filled(8, 4, 1, 2, 3);
  // The 16 by 2 picture has the same 32 pixels as the 8 by 4 one, so an equal pixel count is not
  // enough to compare.
  for (const auto& other : {filled(4, 4, 1, 2, 3), filled(8, 8, 1, 2, 3), filled(16, 2, 1, 2, 3)}) {
    EXPECT_FALSE(psnr(*a, *other));
    EXPECT_FALSE(psnr(*other, *a));
    EXPECT_FALSE(compareBytes(*a, *other));
    EXPECT_FALSE(psnrLine(*a, *other).contains(QStringLiteral("PSNR")));
  }
  const auto nv12 = PixelBuffer::make(8, 4, PixelFormat::nv12Video);
  // Same size and even the same buffer, so it is the format that rules it out.
  EXPECT_FALSE(psnr(*nv12, *nv12));
}

TEST(LabMeasures, H264RoundTripKeepsTheSizeAndMostOfThePicture) {
  PixelBufferRef p = PixelBuffer::make(64, 48, PixelFormat::bgra);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* px = p->row(y) + 4 * x;
      // The ramps end at 4 · 63 = 252 and 5 · 47 = 235, so no byte wraps round and adds a hard
      // edge that would compress badly.
      px[0] = uint8_t(4 * x), px[1] = uint8_t(5 * y), px[2] = 128, px[3] = 255;
    }
  const auto back = h264RoundTrip(p);
  ASSERT_TRUE(back) << back.failure().message.toStdString();
  ASSERT_EQ((*back)->width(), 64);
  ASSERT_EQ((*back)->height(), 48);
  const auto q = psnr(*p, **back);
  ASSERT_TRUE(q);
  // Above 30 dB means a mean squared error below about 65, roughly 8 steps per channel.
  EXPECT_GT(q->decibels, 30);
  EXPECT_FALSE(h264RoundTrip(nullptr));
}

TEST(LabModes, ArgumentsOfTheSubModes) {
  const std::pair<std::optional<QString>, double> seconds[] = {
      {std::nullopt, 20}, {"abc", 20}, {"5", 5}, {"0.5", 0.5}, {"nan", 20}, {"inf", 20}, {"-1", 20}, {"0", 20}};
  // Anything but a finite number above zero falls back to 20 seconds, including "nan" and "inf",
  // which can parse as numbers.
  for (const auto& [word, want] : seconds) EXPECT_EQ(quadMemorySeconds(word), want) << word.value_or("none").toStdString();

  const std::pair<const char*, VariantKind> variants[] = {
      {"ci-pb", VariantKind::measured},    {"vt-encode", VariantKind::measured}, {"keep-shared", VariantKind::measured},
      {"queues", VariantKind::needsGL},    {"surf-read", VariantKind::needsGL},  {"rp-big", VariantKind::needsGL},
      {"ci-PB", VariantKind::unknown},     {"", VariantKind::unknown}};
  // Words match by exact case: "ci-pb" is known and "ci-PB" is not.
  for (const auto& [word, want] : variants) EXPECT_EQ(variantKind(QString::fromUtf8(word)), want) << word;
}

}  // namespace
}  // namespace pellavo::lab
