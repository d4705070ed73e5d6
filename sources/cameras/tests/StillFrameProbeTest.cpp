#include "sources/cameras/StillFrameProbe.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pellavo;

namespace {

PixelBufferRef filled(int w, int h, uint32_t value) {
  auto p = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(p->row(y) + x * 4, &value, 4);
  return p;
}

}  // namespace

TEST(FrameSignature, SamplesSixteenBySixteenPixels) {
  auto a = filled(64, 64, 0xFF102030);
  EXPECT_FALSE(frameSignature(*filled(16, 64, 0)));
  EXPECT_FALSE(frameSignature(*PixelBuffer::make(64, 64, PixelFormat::nv12Video)));
  // FNV-1a over 256 equal pixels.
  uint64_t expected = 0xcbf29ce484222325ull;
  for (int i = 0; i < 256; ++i) expected = (expected ^ 0xFF102030u) * 0x100000001b3ull;
  EXPECT_EQ(frameSignature(*a), expected);
  // Samples sit at rows and columns 2, 6, 10, … of a 64-pixel side: a pixel
  // between them does not count, one on them does.
  auto b = filled(64, 64, 0xFF102030);
  std::memset(b->row(0), 0, 4);
  std::memset(b->row(3) + 3 * 4, 0, 4);
  EXPECT_EQ(frameSignature(*b), expected);
  std::memset(b->row(2) + 2 * 4, 0, 4);
  EXPECT_NE(frameSignature(*b), expected);
}

TEST(StillFrameProbe, DecidesOnTheFirstThreeSeconds) {
  const auto still = filled(64, 64, 0xFF000000);
  const auto other = filled(64, 64, 0xFFFFFFFF);
  struct Case {
    int frames;        // at 30 a second from t = 0
    int changeAt;      // frame that differs, -1 for none
    std::optional<bool> verdict;
  };
  const Case cases[] = {
      {100, -1, true},   // all the same for more than 3 s
      {100, 40, false},  // one picture differs
      {10, -1, std::nullopt},  // not yet decided
      {100, 5, true},    // a difference inside the first half second is not looked at
  };
  for (const Case& c : cases) {
    StillFrameProbe probe;
    std::optional<bool> verdict;
    for (int i = 0; i < c.frames && !verdict; ++i)
      verdict = probe.feed(i == c.changeAt ? *other : *still, 100.0 + i / 30.0);
    EXPECT_EQ(verdict, c.verdict) << c.frames << " " << c.changeAt;
    if (verdict) { EXPECT_EQ(probe.feed(*still, 200.0), std::nullopt); }  // decided once
  }
  // Too few pictures in three seconds is not a frozen picture.
  StillFrameProbe slow;
  std::optional<bool> verdict;
  for (int i = 0; i < 20 && !verdict; ++i) verdict = slow.feed(*still, 100.0 + i * 0.25);
  EXPECT_EQ(verdict, false);
}

// When the verdict comes, and on what: the window is 0.5 to 3.0 seconds after the first frame, both ends sampled.
TEST(StillFrameProbe, VerdictTimesAndUnreadablePictures) {
  struct Case {
    const char* name;
    PixelBufferRef picture;
    int rate;
    std::optional<bool> verdict;
    double at;   // seconds after the first frame when it comes
    int count;   // frames sampled by then
  };
  const Case cases[] = {
      {"still at 30", filled(640, 360, 0xFF202040), 30, true, 3.0 + 1.0 / 30, 76},
      {"still at 60", filled(640, 360, 0xFF202040), 60, true, 3.0 + 1.0 / 60, 151},
      {"still at 5 is too few", filled(640, 360, 0xFF202040), 5, false, 3.2, 13},
      {"not BGRA", PixelBuffer::make(640, 360, PixelFormat::nv12Video), 30, false, 0.5, 0},
      {"16 by 16", filled(16, 16, 0xFF202040), 30, false, 0.5, 0},
  };
  for (const Case& c : cases) {
    StillFrameProbe probe;
    std::optional<bool> verdict;
    double at = 0;
    for (int n = 0; n < 4 * c.rate && !verdict; ++n) {
      at = double(n) / c.rate;
      verdict = probe.feed(*c.picture, 1000.0 + at);
    }
    EXPECT_EQ(verdict, c.verdict) << c.name;
    EXPECT_NEAR(at, c.at, 1e-6) << c.name;
    EXPECT_EQ(probe.count, c.count) << c.name;
  }
}
