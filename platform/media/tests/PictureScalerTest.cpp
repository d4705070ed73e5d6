#include "platform/media/PictureScaler.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(PictureScaler, LetterboxRects) {
  struct Case { int sw, sh, w, h; PictureScaler::Rect expected; };
  const Case cases[] = {
      {1920, 1080, 1280, 720, {0, 0, 1280, 720}},
      {1920, 1080, 1080, 1920, {0, 656, 1080, 608}},   // landscape into portrait: bars above and below
      {1080, 1920, 1920, 1080, {656, 0, 608, 1080}},   // portrait into landscape: bars at the sides
      {640, 480, 1280, 720, {160, 0, 960, 720}},
      {0, 480, 1280, 720, {}},
      {1920, 1080, 1, 720, {}},  // no even rectangle fits: nothing, not one wider than the picture
      {1920, 1080, 1280, 1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureScaler::letterboxRect(c.sw, c.sh, c.w, c.h), c.expected) << c.sw << "x" << c.sh;
}

TEST(PictureScaler, Bt709ColoursAndBlackBars) {
  // Opaque colour patches in BGRA, converted to video-range NV12.
  struct Patch { uint32_t bgra; int y, cb, cr; };
  const Patch patches[] = {
      {0xFFFF0000, 63, 102, 240},   // red
      {0xFF00FF00, 173, 42, 26},    // green
      {0xFF0000FF, 32, 240, 118},   // blue
      {0xFF808080, 126, 128, 128},  // grey
  };
  for (const Patch& p : patches) {
    auto src = PixelBuffer::make(64, 64, PixelFormat::bgra);
    for (int y = 0; y < 64; ++y) std::fill_n(reinterpret_cast<uint32_t*>(src->row(y)), 64, p.bgra);
    auto dst = PixelBuffer::make(64, 64, PixelFormat::nv12Video);
    PictureScaler scaler;
    ASSERT_TRUE(scaler.scale(*src, *dst));
    EXPECT_NEAR(dst->plane(0)[32 * dst->bytesPerRow(0) + 32], p.y, 2) << std::hex << p.bgra;
    EXPECT_NEAR(dst->plane(1)[16 * dst->bytesPerRow(1) + 32], p.cb, 2) << std::hex << p.bgra;
    EXPECT_NEAR(dst->plane(1)[16 * dst->bytesPerRow(1) + 33], p.cr, 2) << std::hex << p.bgra;
  }

  // A white portrait picture letterboxed into landscape: black bars, white middle.
  auto tall = PixelBuffer::make(90, 160, PixelFormat::bgra);
  for (int y = 0; y < 160; ++y) std::fill_n(reinterpret_cast<uint32_t*>(tall->row(y)), 90, 0xFFFFFFFFu);
  auto wide = PixelBuffer::make(320, 180, PixelFormat::nv12Video);
  PictureScaler scaler;
  ASSERT_TRUE(scaler.scale(*tall, *wide, PictureScaler::Fit::letterbox));
  EXPECT_EQ(wide->plane(0)[90 * wide->bytesPerRow(0) + 4], 16);
  EXPECT_NEAR(wide->plane(0)[90 * wide->bytesPerRow(0) + 160], 235, 1);
  EXPECT_EQ(wide->plane(1)[45 * wide->bytesPerRow(1) + 4], 128);
}

TEST(PictureScaler, RefusesWhereNoEvenRectangleFits) {
  PictureScaler scaler;
  auto picture = PixelBuffer::make(64, 64, PixelFormat::bgra);
  auto dot = PixelBuffer::make(1, 1, PixelFormat::bgra);
  auto line = PixelBuffer::make(64, 1, PixelFormat::bgra);
  picture->clear();
  dot->clear();
  line->clear();
  // No even rectangle fits inside a picture one pixel across.
  EXPECT_FALSE(scaler.scale(*picture, *dot, PictureScaler::Fit::letterbox));
  EXPECT_FALSE(scaler.scale(*line, *picture, PictureScaler::Fit::fill));
}
