/*
 * Checks the colour kernels on small synthetic pictures: BGRA to NV12 in full and video range,
 * resampling, and the coarse average used for the ambient glow. Flat colours have results that can
 * be worked out by hand, while noise is used to compare two routes to the same picture or to
 * compare with a floating-point calculation written out in the test. Generators have fixed seeds,
 * so a failing sample comes back on the next run. The helpers at the top make the sources and read
 * single samples from the two NV12 planes.
 */
#include "platform/picture/BandWorkers.h"
#include "engine/compositor/ColorKernels.h"

#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <utility>
#include <random>

namespace pellavo {
namespace {

// The colour arguments follow the byte order in memory, blue first, so pure red is filled(w, h, 0,
// 0, 255).
PixelBufferRef filled(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  PixelBufferRef p = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p->row(y) + 4 * x;
      q[0] = b, q[1] = g, q[2] = r, q[3] = a;
    }
  return p;
}

// Rows are stepped by bytesPerRow, which may be larger than the visible width.
int lumaAt(const PixelBuffer& b, int x, int y) { return b.plane(0)[y * b.bytesPerRow(0) + x]; }
// Takes chroma coordinates, not pixels: one Cb, Cr pair covers two columns and two rows, so pixel
// (1919, 1079) belongs to pair (959, 539).
std::pair<int, int> chromaAt(const PixelBuffer& b, int cx, int cy) {
  const uint8_t* c = b.plane(1) + cy * b.bytesPerRow(1) + 2 * cx;
  return {c[0], c[1]};
}

// Black and white are the ends of the luma scale: 0 and 255 in full range, 16 and 16 + 219 = 235
// in video range. Neither has any colour difference, so both chroma bytes sit at the midpoint 128
// in either range.
TEST(ColorKernels, WhiteAndBlackInBothRanges) {
  BandWorkers& workers = BandWorkers::forThreads(2);
  struct Case {
    const char* name;
    uint8_t value;
    PixelFormat format;
    int luma;
  };
  for (const Case& c : {Case{"white full", 255, PixelFormat::nv12Full, 255}, Case{"black full", 0, PixelFormat::nv12Full, 0},
                        Case{"white video", 255, PixelFormat::nv12Video, 235},
                        Case{"black video", 0, PixelFormat::nv12Video, 16}}) {
    SCOPED_TRACE(c.name);
    auto src = filled(1920, 1080, c.value, c.value, c.value);
    auto dst = PixelBuffer::make(1920, 1080, c.format);
    // The two entry points differ in range: toNV12 writes full range, programNV12 video range.
    const bool ok = c.format == PixelFormat::nv12Full ? colorkernels::toNV12(*src, *dst, workers)
                                                       : colorkernels::programNV12(*src, *dst, workers);
    ASSERT_TRUE(ok);
    EXPECT_EQ(dst->planeHeight(1), 540);
    EXPECT_EQ(dst->planeRowBytes(1), 1920);  // 960 interleaved Cb, Cr pairs
    // The first and last pixels are included so that a row or column left out at the edges shows.
    for (auto [x, y] : {std::pair{0, 0}, {1919, 1079}, {777, 333}}) EXPECT_EQ(lumaAt(*dst, x, y), c.luma);
    for (auto [x, y] : {std::pair{0, 0}, {959, 539}}) EXPECT_EQ(chromaAt(*dst, x, y), (std::pair{128, 128}));
  }
}

// Halves a white picture on the way to NV12. Filter weights that add up to one leave a flat colour
// as it was, so the exact values hold whichever filter does the resampling.
TEST(ColorKernels, HistoryCopyResamplesAnySize) {
  BandWorkers& workers = BandWorkers::forThreads(2);
  auto src = filled(1920, 1080, 255, 255, 255);
  auto dst = PixelBuffer::make(960, 540, PixelFormat::nv12Full);
  ASSERT_TRUE(colorkernels::historyNV12(*src, *dst, workers));
  EXPECT_EQ(lumaAt(*dst, 500, 300), 255);
  EXPECT_EQ(chromaAt(*dst, 100, 100), (std::pair{128, 128}));
}

// A flat picture keeps chroma siting out of the result, leaving only the matrix. The −0.1146 is
// −0.2126 / 1.8556, red's luma weight over the Cb divisor; red's Cr is 0.5, the top of its range.
TEST(ColorKernels, PureRedFollowsBt709) {
  BandWorkers& workers = BandWorkers::forThreads(1);
  auto src = filled(4, 2, 0, 0, 255);
  auto full = PixelBuffer::make(4, 2, PixelFormat::nv12Full);
  ASSERT_TRUE(colorkernels::toNV12(*src, *full, workers));
  EXPECT_EQ(lumaAt(*full, 0, 0), 54);                      // 0.2126 × 255
  EXPECT_EQ(chromaAt(*full, 0, 0), (std::pair{99, 255}));  // Cb −0.1146 + 0.502, Cr 0.5 + 0.502 clipped
  auto video = PixelBuffer::make(4, 2, PixelFormat::nv12Video);
  ASSERT_TRUE(colorkernels::programNV12(*src, *video, workers));
  EXPECT_EQ(lumaAt(*video, 0, 0), 63);                       // 16 + 219 × 0.2126
  EXPECT_EQ(chromaAt(*video, 0, 0), (std::pair{102, 240}));  // 128 + 224 × (−0.1146), 128 + 224 × 0.5
}

// Each call breaks one requirement: even width, the range that toNV12 writes, equal sizes, even
// height. Both dimensions must be even because a chroma pair spans two columns and two rows.
TEST(ColorKernels, OddSizesAndWrongFormatsAreRefused) {
  BandWorkers& workers = BandWorkers::forThreads(1);
  auto odd = filled(1919, 1080, 1, 2, 3);
  auto dstOdd = PixelBuffer::make(1919, 1080, PixelFormat::nv12Full);
  EXPECT_FALSE(colorkernels::toNV12(*odd, *dstOdd, workers));
  auto src = filled(64, 32, 1, 2, 3);
  auto video = PixelBuffer::make(64, 32, PixelFormat::nv12Video);
  EXPECT_FALSE(colorkernels::toNV12(*src, *video, workers));  // full range only
  auto smaller = PixelBuffer::make(32, 16, PixelFormat::nv12Video);
  EXPECT_FALSE(colorkernels::programNV12(*src, *smaller, workers));
  auto oddHeight = PixelBuffer::make(64, 31, PixelFormat::nv12Video);
  EXPECT_FALSE(colorkernels::programNV12(*filled(64, 31, 0, 0, 0), *oddHeight, workers));
}

// Tells left-sited chroma from centred chroma. The left neighbour of column 0 is column 0 again,
// so the weights 1, 2, 1 fall on blue, blue, red. That gives about Cb 206 and Cr 148, whereas a
// plain mean of the first two columns would give about 171 and 179, far outside the tolerance of
// 1.
TEST(ColorKernels, VideoChromaIsSitedWithTheLeftColumn) {
  BandWorkers& workers = BandWorkers::forThreads(1);
  // Columns: blue, red, red, red: the first chroma sample mixes [1 2 1] of blue, blue, red.
  auto src = filled(4, 2, 0, 0, 255);
  for (int y = 0; y < 2; ++y) {
    uint8_t* p = src->row(y);
    p[0] = 255, p[1] = 0, p[2] = 0;
  }
  auto video = PixelBuffer::make(4, 2, PixelFormat::nv12Video);
  ASSERT_TRUE(colorkernels::programNV12(*src, *video, workers));
  // a = 0.75 blue + 0.25 red.
  const double l = 0.75 * 0.0722 + 0.25 * 0.2126;
  // Adding 0.5 before the cast rounds to nearest, which works here because both values are
  // positive.
  const int cb = static_cast<int>((128 + 224 * (0.75 - l) / 1.8556) + 0.5);
  const int cr = static_cast<int>((128 + 224 * (0.25 - l) / 1.5748) + 0.5);
  const auto [gotCb, gotCr] = chromaAt(*video, 0, 0);
  EXPECT_NEAR(gotCb, cb, 1);
  EXPECT_NEAR(gotCr, cr, 1);
}

// Runs the default loop and the portable loop over the same source and demands identical bytes.
// Any change to the arithmetic or rounding of one loop has to be made in the other as well.
TEST(ColorKernels, ProgramVectorLoopMakesThePortableBytes) {
  BandWorkers& workers = BandWorkers::forThreads(2);
  std::mt19937 random(11);
  // Widths around the vector steps (8 luma, 16 for chroma) and the program's sizes.
  struct Case {
    int w, h;
  };
  // Widths such as 14, 18 and 34 leave a remainder after whole vector steps (34 = 2 × 16 + 2), and
  // 2×2 is too small for a single one.
  for (const Case& c : {Case{1920, 1080}, Case{1280, 720}, Case{2, 2}, Case{8, 2}, Case{14, 4}, Case{16, 2},
                        Case{18, 6}, Case{30, 2}, Case{34, 4}, Case{1080, 1920}}) {
    SCOPED_TRACE(testing::Message() << c.w << "×" << c.h);
    auto src = PixelBuffer::make(c.w, c.h, PixelFormat::bgra);
    // The noise covers the alpha byte too, so alpha must not make the two loops differ.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < 4 * c.w; ++x) src->row(y)[x] = static_cast<uint8_t>(random());
    // Flat runs as well as noise: the extremes clip, the greys meet the rounding.
    for (int x = 0; x < std::min(c.w, 40); ++x)
      for (int ch = 0; ch < 4; ++ch) src->row(0)[4 * x + ch] = x % 3 == 0 ? 255 : x % 3 == 1 ? 0 : 128;
    auto fast = PixelBuffer::make(c.w, c.h, PixelFormat::nv12Video);
    auto portable = PixelBuffer::make(c.w, c.h, PixelFormat::nv12Video);
    ASSERT_TRUE(colorkernels::programNV12(*src, *fast, workers));
    ASSERT_TRUE(colorkernels::programNV12(*src, *portable, workers, colorkernels::Loop::portable));
    for (int plane = 0; plane < 2; ++plane)
      for (int y = 0; y < fast->planeHeight(plane); ++y) {
        // Only planeRowBytes of each row are compared; padding up to bytesPerRow is ignored.
        const uint8_t* a = fast->plane(plane) + y * fast->bytesPerRow(plane);
        const uint8_t* b = portable->plane(plane) + y * portable->bytesPerRow(plane);
        const int bytes = fast->planeRowBytes(plane);
        // With equal rows std::mismatch stops at the end, so `first` equals `bytes`. The message
        // indexes the rows only after a failure, when `first` is inside them.
        const int first = int(std::mismatch(a, a + bytes, b).first - a);
        ASSERT_EQ(first, bytes) << "plane " << plane << " row " << y << ": " << int(a[first]) << " against "
                                << int(b[first]);
      }
  }
}

// The encoders' conversion runs in fixed point; every sample stays within a
// level of the exact BT.709 video-range value (before its rounding) of the
// same pixels, over noise, greys and the primaries.
TEST(ColorKernels, ProgramConversionIsWithinALevelOfTheExactOne) {
  BandWorkers& workers = BandWorkers::forThreads(2);
  constexpr int w = 96, h = 40;
  std::mt19937 random(5);
  auto src = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = src->row(y) + 4 * x;
      if (y < 8) {  // greys, every level once
        // Eight rows of 96 make 768 pixels, enough to run through the levels 0 to 255 three times.
        p[0] = p[1] = p[2] = static_cast<uint8_t>((y * w + x) % 256);
      } else if (y < 12) {  // the primaries and their mixes, full and half
        // The low three bits of x switch blue, green and red: x = 5 lights blue and red, giving
        // magenta. Each brightness fills two rows, which form one chroma row, so full and half
        // values don't mix.
        const int v = y < 10 ? 255 : 128;
        p[0] = (x & 1) ? v : 0, p[1] = (x & 2) ? v : 0, p[2] = (x & 4) ? v : 0;
      } else {
        for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(random());
      }
      p[3] = 255;
    }
  auto video = PixelBuffer::make(w, h, PixelFormat::nv12Video);
  for (const auto loop : {colorkernels::Loop::fastest, colorkernels::Loop::portable}) {
    ASSERT_TRUE(colorkernels::programNV12(*src, *video, workers, loop));
    const auto luma = [](const double rgb[3]) { return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]; };
    double worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = src->row(y) + 4 * x;
        // Reorders the stored blue, green, red into the red, green, blue that `luma` expects.
        const double rgb[3] = {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
        // The exact value is not rounded, so perfect rounding alone can cost up to 0.5 of the one
        // level allowed.
        worst = std::max(worst, std::abs(lumaAt(*video, x, y) - (16 + 219 * luma(rgb))));
      }
    for (int cy = 0; cy < h / 2; ++cy)
      for (int cx = 0; cx < w / 2; ++cx) {
        // [1 2 1] across the columns, left column first, both rows alike.
        double a[3] = {0, 0, 0};
        // The weights add up to 4 per row and 8 over both rows; dividing by 8 × 255 therefore
        // brings the mean into 0 to 1. At cx = 0 the left neighbour is clamped to column 0, and 2
        // - ch picks red first from the stored bytes.
        for (int y : {2 * cy, 2 * cy + 1})
          for (const auto& [x, weight] : {std::pair{std::max(2 * cx - 1, 0), 1}, std::pair{2 * cx, 2}, std::pair{2 * cx + 1, 1}})
            for (int ch = 0; ch < 3; ++ch) a[ch] += weight * src->row(y)[4 * x + 2 - ch] / (8 * 255.0);
        const auto [cb, cr] = chromaAt(*video, cx, cy);
        // The divisors scale each colour difference to ±0.5: 1.8556 is 2 × (1 − 0.0722) for blue,
        // and 1.5748 below is 2 × (1 − 0.2126) for red.
        worst = std::max(worst, std::abs(cb - (128 + 224 * (a[2] - luma(a)) / 1.8556)));
        worst = std::max(worst, std::abs(cr - (128 + 224 * (a[0] - luma(a)) / 1.5748)));
      }
    EXPECT_LT(worst, 1.0) << (loop == colorkernels::Loop::fastest ? "fastest" : "portable");
  }
}

TEST(ColorKernels, AmbientAverageAndScale) {
  BandWorkers& workers = BandWorkers::forThreads(2);
  // The row counts fit a glow 48 columns wide in the picture's proportions: 48 × 1080 / 1920 = 27,
  // and 48 × 1920 / 1080 = 85.3 becomes 85. A very flat picture still gets one row, though 48 × 10
  // / 4000 is only 0.12.
  EXPECT_EQ(colorkernels::ambientRows(1920, 1080), 27);
  EXPECT_EQ(colorkernels::ambientRows(1080, 1920), 85);
  EXPECT_EQ(colorkernels::ambientRows(4000, 10), 1);
  // Left half white, right half black: 40×40 blocks average each half exactly.
  auto src = filled(1920, 1080, 0, 0, 0);
  for (int y = 0; y < 1080; ++y) std::fill(src->row(y), src->row(y) + 960 * 4, 255);
  auto glow = PixelBuffer::make(48, 27, PixelFormat::bgra);
  ASSERT_TRUE(colorkernels::ambientAverage(*src, *glow, workers));
  // Column 23 averages source columns 920 to 959, all white, and column 24 starts at 960, all
  // black. The edge falls between two blocks, so neither value is a mixture.
  EXPECT_EQ(glow->row(5)[4 * 23], 255);
  EXPECT_EQ(glow->row(5)[4 * 24], 0);
  EXPECT_EQ(glow->row(5)[4 * 24 + 3], 255);

  auto scaled = PixelBuffer::make(960, 540, PixelFormat::bgra);
  // Every source pixel is the same, so a quarter-size copy must keep the colour; byte 2 is red,
  // 30.
  ASSERT_TRUE(colorkernels::scaleLinear(*filled(3840, 2160, 10, 20, 30), *scaled, workers));
  EXPECT_EQ(scaled->row(300)[4 * 400 + 2], 30);
}

// Averaged again only where a picture changed, the kept average of the one
// before becomes the whole average of the new one.
TEST(ColorKernels, AmbientAverageOfWhatChangedKeepsTheRest) {
  BandWorkers& workers = BandWorkers::forThreads(2);
  struct Case {
    const char* what;
    std::vector<QRect> changed;
  };
  // Blocks are 40×40 pixels. The first area, 85 to 94 both ways, stays within block (2, 2); the
  // second spans block columns 0 to 8 and rows 0 to 3; the third touches the first and the last
  // block, (47, 26). With an empty list, both pictures are the same.
  const Case cases[] = {
      {"inside one block", {QRect(85, 85, 10, 10)}},
      {"across blocks", {QRect(30, 30, 300, 100)}},
      {"two areas, one at the corner", {QRect(0, 0, 1, 1), QRect(1900, 1060, 20, 20)}},
      {"nothing", {}},
  };
  auto before = filled(1920, 1080, 0, 0, 0);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      uint8_t* p = before->row(y) + 4 * x;
      // The bytes wrap at 256 and vary with position, so the source is not flat and an average put
      // in the wrong block can show up.
      p[0] = static_cast<uint8_t>(x * 7), p[1] = static_cast<uint8_t>(y * 3), p[2] = static_cast<uint8_t>(x + y), p[3] = 255;
    }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto after = filled(1920, 1080, 0, 0, 0);
    for (int y = 0; y < 1080; ++y) std::memcpy(after->row(y), before->row(y), 4 * 1920);
    // QRect's right() and bottom() are the last pixels inside the area, hence the inclusive loops.
    // The three bytes set leave alpha at 255.
    for (const QRect& area : c.changed)
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) std::memset(after->row(y) + 4 * x, 250, 3);
    auto kept = PixelBuffer::make(48, 27, PixelFormat::bgra);
    ASSERT_TRUE(colorkernels::ambientAverage(*before, *kept, workers));
    // `kept` must already hold the average of the earlier picture, because blocks outside the
    // changed areas are taken from it.
    ASSERT_TRUE(colorkernels::ambientAverage(*after, *kept, workers, &c.changed));
    auto whole = PixelBuffer::make(48, 27, PixelFormat::bgra);
    ASSERT_TRUE(colorkernels::ambientAverage(*after, *whole, workers));
    // All four bytes of each of the 48 pixels must match, alpha included.
    for (int y = 0; y < 27; ++y) ASSERT_EQ(std::memcmp(kept->row(y), whole->row(y), 4 * 48), 0) << "row " << y;
  }
}

}  // namespace
}  // namespace pellavo
