#include "vision/matte/MatteOps.h"
#include "vision/matte/MatteRows.h"

#include "platform/picture/PictureRenderer.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pellavo::matte {
namespace {

using Kind = pictureop::MatteKernel::Kind;

const PictureRenderer& cpu() {
  static const PictureRenderer r(WorkingSpace::srgb, 2);
  return r;
}

PixelBufferRef filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  auto buf = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = buf->row(y) + 4 * x;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 255;
    }
  buf->setOpaque(true);
  return buf;
}

Picture flat(double v, const RectF& e) { return Picture::color({v, v, v, 1}).cropped(e); }

std::vector<float> pixel(const Picture& p, double x = 0, double y = 0) {
  return cpu().renderFloats(p, RectF(x, y, 1, 1));
}

TEST(MatteOpsTest, GuidedFilterSizes) {
  struct Case {
    int w, h, rows;
    GuidedSize expected;
  } cases[] = {
      {1920, 1080, 256, {455, 256, 4}},
      {1920, 1080, 720, {640, 360, 5}},  // a tall mask is used at a third of the frame
      {640, 360, 256, {213, 120, 2}},    // never fewer than 120 rows
  };
  for (const auto& c : cases) EXPECT_EQ(guidedSize(c.w, c.h, c.rows), c.expected) << c.w << "×" << c.h;
}

TEST(MatteOpsTest, CoarseAlphaIsExactBeyondTheEdgeBand) {
  // A flat frame makes the guided filter give the mask's own value, which then
  // goes through smoothstep(0.12, 0.88).
  struct Case {
    uint8_t mask;
    int low, high;
  } cases[] = {{30, 0, 0}, {225, 255, 255}, {128, 100, 155}};
  const auto frame = filled(320, 180, 90, 90, 90);
  for (const auto& c : cases) {
    const auto mask = filled(64, 36, c.mask, c.mask, c.mask);
    const auto alpha = refineMask(mask, frame, false, RectF(0, 0, 1, 1));
    ASSERT_TRUE(alpha);
    const auto px = cpu().renderFloats(*alpha, RectF(0, 0, 320, 180));
    float lo = 1, hi = 0;
    for (size_t i = 1; i < px.size(); i += 4) {
      lo = std::min(lo, px[i]);
      hi = std::max(hi, px[i]);
    }
    EXPECT_GE(lo * 255, c.low - 0.01) << int(c.mask);
    EXPECT_LE(hi * 255, c.high + 0.01) << int(c.mask);
  }
}

TEST(MatteOpsTest, CoarseAlphaOverAFlatFrameIsTheMaskBoxedTwiceAndEnlarged) {
  // Over a flat frame the filter's slope is 0 and its offset the mask boxed
  // twice, so the alpha is that enlarged and stepped; the mask rises steeply
  // down and across the frame, so every output row and column shows whether
  // it was made from the right two low-resolution rows and columns.
  const int w = 320, h = 540, rows = 180;
  const auto frame = filled(w, h, 90, 90, 90);
  auto mask = PixelBuffer::make(64, rows, PixelFormat::bgra);
  cv::Mat p(rows, 64, CV_32F);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 64; ++x) {
      const auto v = static_cast<uint8_t>(std::clamp((y - 40) * 2 + (x - 32) * 4, 0, 255));
      uint8_t* px = mask->row(y) + 4 * x;
      px[0] = px[1] = px[2] = v;
      px[3] = 255;
      p.at<float>(y, x) = v / 255.0f;
    }
  const GuidedSize g = guidedSize(w, h, rows);
  cv::Mat low, once, twice, full;
  cv::resize(p, low, cv::Size(g.width, g.height), 0, 0, cv::INTER_LINEAR);
  const cv::Size window(2 * g.radius + 1, 2 * g.radius + 1);
  cv::boxFilter(low, once, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
  cv::boxFilter(once, twice, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
  cv::resize(twice, full, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);

  const auto alpha = refineMask(mask, frame, false, RectF(0, 0, 1, 1));
  ASSERT_TRUE(alpha);
  const auto out = cpu().renderBuffer(*alpha, RectF(0, 0, w, h));
  ASSERT_TRUE(out);
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float t = std::clamp((std::clamp(full.at<float>(y, x), 0.0f, 1.0f) - 0.12f) / 0.76f, 0.0f, 1.0f);
      const int expected = static_cast<int>(std::lround(t * t * (3 - 2 * t) * 255));
      worst = std::max(worst, std::abs(out->row(y)[4 * x + 1] - expected));
    }
  EXPECT_LE(worst, 1);
}

TEST(MatteOpsTest, RefinedMaskCoversItsRegionOnly) {
  const auto frame = filled(200, 100, 10, 10, 10);
  const auto mask = filled(64, 36, 255, 255, 255);
  const auto whole = refineMask(mask, frame, true, RectF(0, 0, 1, 1));
  EXPECT_NEAR(pixel(*whole, 100, 50)[1], 1, 1e-3);
  EXPECT_NEAR(pixel(*whole, 190, 90)[1], 1, 1e-3);
  const auto middle = refineMask(mask, frame, true, RectF(0.25, 0, 0.5, 1));
  EXPECT_NEAR(pixel(*middle, 20, 50)[1], 0, 1e-3);
  EXPECT_NEAR(pixel(*middle, 48, 50)[1], 0, 1e-3);
  EXPECT_NEAR(pixel(*middle, 100, 50)[1], 1, 1e-3);
  EXPECT_NEAR(pixel(*middle, 152, 50)[1], 0, 1e-3);
  EXPECT_NEAR(pixel(*middle, 180, 50)[1], 0, 1e-3);
}

// plateStat's first value over its second is the plate difference of a pixel
// of the visible room (alpha 0).
double plateDifference(double frameValue, double plateValue, double noise, double avgF = 0.5, double avgP = 0.5) {
  const RectF e(0, 0, 2, 2);
  pictureop::MatteKernel k;
  k.kind = Kind::plateStat;
  k.params[0] = static_cast<float>(noise);
  const Picture stat = Picture::matteKernel(
      k, {flat(frameValue, e), flat(plateValue, e), flat(0, e), flat(avgF, e), flat(avgP, e)}, e);
  const auto px = pixel(stat);
  return px[0] / px[1];
}

TEST(MatteOpsTest, PlateDifferenceThresholds) {
  const double p = 128 / 255.0;
  struct Case {
    double noise;
    int steps;  // frame brighter than the plate by this many 8-bit steps
    double expected;
  } cases[] = {
      {0, 3, 0}, {0, 13, 1},       // thresholds 0.015 and 0.05
      {0.02, 16, 0}, {0.02, 39, 1},  // thresholds 0.065 and 0.15
  };
  for (const auto& c : cases)
    EXPECT_NEAR(plateDifference(p + c.steps / 255.0, p, c.noise), c.expected, 0.02) << c.noise << " " << c.steps;
}

TEST(MatteOpsTest, ShadowAndExposureCountAsRoom) {
  // A darker pixel of the same colour (ratio 0.5) is room in shadow; 0.25 is not.
  EXPECT_NEAR(plateDifference(0.3, 0.6, 0), 0, 0.02);
  EXPECT_NEAR(plateDifference(0.15, 0.6, 0), 1, 0.02);
  // A camera 1.5 times brighter all over: the gain takes it out.
  EXPECT_NEAR(plateDifference(0.45, 0.3, 0, 0.45, 0.3), 0, 0.03);
  // Twice as bright: the gain stops at 1.6.
  EXPECT_NEAR(plateDifference(0.6, 0.3, 0, 0.6, 0.3), 1, 0.02);
}

TEST(MatteOpsTest, CutOutKeepsThePersonAndDropsTheRoom) {
  const RectF e(0, 0, 40, 20);
  const Picture frame = Picture::color({0.8, 0.4, 0.2, 1}).cropped(e);
  const auto person = pixel(cutOut(frame, flat(1, e)), 10, 10);
  EXPECT_NEAR(person[0], 0.8, 0.01);
  EXPECT_NEAR(person[1], 0.4, 0.01);
  EXPECT_NEAR(person[3], 1, 0.01);
  EXPECT_NEAR(pixel(cutOut(frame, flat(0, e)), 10, 10)[3], 0, 0.01);
}

// A room red left of x = 60 and blue right of it, a green person at x 140…180
// with a hard mask: the person stays as shot, the room is toned and blurred
// across its own edge, and the person's colour does not bleed into the room
// beside it (the backdrop is normalised by its own weight).
TEST(MatteOpsTest, BlurredBackdropKeepsThePersonAndBlursOnlyTheRoom) {
  const int w = 320, h = 180;
  auto frame = PixelBuffer::make(w, h, PixelFormat::bgra);
  auto mask = PixelBuffer::make(w, h, PixelFormat::bgra);
  auto inPerson = [](int x, int y) { return x >= 140 && x < 180 && y >= 40 && y < 140; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = frame->row(y) + 4 * x;
      const bool person = inPerson(x, y);
      const uint8_t r = person ? 51 : x < 60 ? 204 : 51, g = person ? 230 : 51, b = person ? 77 : x < 60 ? 51 : 204;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
      uint8_t* m = mask->row(y) + 4 * x;
      m[0] = m[1] = m[2] = person ? 255 : 0;
      m[3] = 255;
    }
  frame->setOpaque(true);
  const RectF e(0, 0, w, h);
  const Picture out = blurBackdrop(Picture::fromBuffer(frame), Picture::fromBuffer(mask));
  auto toned = [&](double r, double g, double b) {
    return pixel(Picture::color({r, g, b, 1}).cropped(e).colorControls(0.9, -0.03, 1), 10, 10);
  };
  const auto red = toned(0.8, 0.2, 0.2), blue = toned(0.2, 0.2, 0.8);
  struct Probe {
    double x;
    std::vector<float> expected;
  };
  for (const Probe& c : {Probe{160, {0.2f, 0.9f, 0.3f}}, Probe{20, red}, Probe{100, blue}, Probe{137, blue},
                         Probe{190, blue}, Probe{300, blue}}) {
    SCOPED_TRACE(c.x);
    const auto got = pixel(out, c.x, 90);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.expected[k], 0.03) << k;
    EXPECT_NEAR(got[3], 1, 1e-3);
  }
  // On the room's own edge the two colours are mixed.
  const auto edge = pixel(out, 60, 90);
  EXPECT_GT(edge[0], blue[0] + 0.1);
  EXPECT_LT(edge[0], red[0] - 0.1);
  EXPECT_GT(edge[2], red[2] + 0.1);
  EXPECT_LT(edge[2], blue[2] - 0.1);
}

// The edge solve's blurs are made only around the mask's soft pixels when
// the mask is a plain buffer; the pixels must be those of blurs over the
// whole frame (the same mask drawn through another node takes that road).
TEST(MatteOpsTest, BlursLimitedToTheSoftEdgeGiveTheWholeFramePixels) {
  const int w = 320, h = 180;
  auto frame = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = frame->row(y) + 4 * x;
      p[0] = static_cast<uint8_t>((x * 7 + y * 3) & 255), p[1] = static_cast<uint8_t>((x ^ y) * 5 & 255);
      p[2] = static_cast<uint8_t>(x * 255 / w), p[3] = 255;
    }
  frame->setOpaque(true);
  using Alpha = uint8_t (*)(int x, int y);
  struct Case {
    const char* name;
    Alpha alpha;
  };
  const Case cases[] = {
      // A soft disc off the centre, its box at odd offsets.
      {"soft disc",
       [](int x, int y) {
         const double d = std::hypot(x - 211.0, y - 67.0);
         return static_cast<uint8_t>(std::clamp((45.0 - d) / 7.0, 0.0, 1.0) * 255 + 0.5);
       }},
      // Two soft discs far apart on the same rows: spans of their own.
      {"two soft discs",
       [](int x, int y) {
         const double d = std::min(std::hypot(x - 47.0, y - 90.0), std::hypot(x - 271.0, y - 97.0));
         return static_cast<uint8_t>(std::clamp((25.0 - d) / 7.0, 0.0, 1.0) * 255 + 0.5);
       }},
      // Hard edges only: no pixel needs the solve's blurs.
      {"hard box", [](int x, int y) { return static_cast<uint8_t>(x >= 101 && x < 203 && y >= 33 ? 255 : 0); }},
      // Lone soft pixels inside the hard box and in the room beside it.
      {"lone soft pixels",
       [](int x, int y) {
         if ((x == 150 && y == 100) || (x == 262 && y == 20)) return uint8_t{100};
         return static_cast<uint8_t>(x >= 101 && x < 203 && y >= 33 ? 255 : 0);
       }},
      // Soft pixels on the frame's first and last columns and rows.
      {"soft corners",
       [](int x, int y) {
         if ((x == 0 && y == 0) || (x == 319 && y == 179)) return uint8_t{128};
         return static_cast<uint8_t>(x > 150 ? 255 : 0);
       }},
  };
  const RectF e(0, 0, w, h);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mask = PixelBuffer::make(w, h, PixelFormat::bgra);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* m = mask->row(y) + 4 * x;
        m[0] = m[1] = m[2] = c.alpha(x, y);
        m[3] = 255;
      }
    mask->setOpaque(true);
    const Picture F = Picture::fromBuffer(frame), A = Picture::fromBuffer(mask);
    // The same bytes, but not a plain buffer.
    const Picture drawn = A.compositedOver(Picture::color(PictureColor::black())).cropped(e);
    ASSERT_FALSE(drawn.buffer());
    for (const bool backdrop : {true, false}) {
      SCOPED_TRACE(backdrop ? "blurred backdrop" : "cut-out");
      const auto limited = cpu().renderBuffer(backdrop ? blurBackdrop(F, A) : cutOut(F, A), e);
      const auto whole = cpu().renderBuffer(backdrop ? blurBackdrop(F, drawn) : cutOut(F, drawn), e);
      ASSERT_TRUE(limited && whole);
      int differing = 0;
      for (int y = 0; y < h; ++y)
        differing += std::memcmp(limited->row(y), whole->row(y), static_cast<size_t>(w) * 4) != 0 ? 1 : 0;
      EXPECT_EQ(differing, 0);
    }
  }
}

// Runs whose coefficients hold the alpha at 0 or 1 over the luma's whole
// range are written without reading the frame; every other run must still
// follow its pixels. Rows of both frame kinds, four runs and a short tail.
TEST(MatteOpsTest, GuidedAlphaRowsFollowTheirPixelsWhereTheRangeIsOpen) {
  const int width = 266;
  struct Case {
    const char* name;
    float a, b;
    bool bgra;
  };
  const Case cases[] = {
      {"below the foot everywhere", 0.5f, -0.45f, true},
      {"open over bright pixels", 1.0f, -0.2f, true},
      {"falling with the luma", -1.0f, 1.1f, true},
      {"above the top everywhere", 0.0f, 0.95f, true},
      {"just under the foot", 0.0f, 0.105f, true},
      // Video luma reaches past 1 (byte 255 is 1.09): shut for 0…1 only.
      {"video luma past 1", 2.0f, -1.9f, false},
      {"video, falling", -1.0f, 0.95f, false},
  };
  const float yScale = 1.0f / 219, yOffset = -16.0f / 219;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> frame(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<uint8_t>(x * 255 / (width - 1));
      if (c.bgra) {
        frame[4 * static_cast<size_t>(x)] = v, frame[4 * static_cast<size_t>(x) + 1] = v;
        frame[4 * static_cast<size_t>(x) + 2] = v, frame[4 * static_cast<size_t>(x) + 3] = 255;
      } else {
        frame[static_cast<size_t>(x)] = v;
      }
    }
    const std::vector<float> a(width, c.a), b(width, c.b);
    std::vector<uint8_t> out(static_cast<size_t>(width) * 4);
    guidedAlphaRow(a.data(), b.data(), frame.data(), c.bgra, yScale, yOffset, width, out.data());
    int wrong = 0;
    for (int x = 0; x < width; ++x) {
      const double v = x * 255 / (width - 1);
      const double luma = c.bgra ? v / 255 : v * yScale + yOffset;
      const double q = std::clamp(c.a * luma + c.b, 0.0, 1.0);
      const double t = std::clamp((q - 0.12) / 0.76, 0.0, 1.0);
      const double expected = t * t * (3 - 2 * t) * 255;
      const uint8_t* p = out.data() + 4 * static_cast<size_t>(x);
      if (std::fabs(p[1] - expected) > 1 || p[0] != p[1] || p[2] != p[1] || p[3] != 255) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(MatteOpsTest, GrainAmountsAndSeeds) {
  const RectF e(0, 0, 16, 16);
  const Picture grey = flat(0.5, e);
  EXPECT_EQ(addGrain(grey, 0.0005, 3).id(), grey.id());
  const auto a = cpu().renderFloats(addGrain(grey, 0.02, 3), e);
  const auto b = cpu().renderFloats(addGrain(grey, 0.02, 3), e);
  const auto c = cpu().renderFloats(addGrain(grey, 0.02, 4), e);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  bool changed = false;
  for (size_t i = 0; i < a.size(); i += 4) changed |= std::fabs(a[i] - 0.5) > 0.003;
  EXPECT_TRUE(changed);
  EXPECT_NE(addGrain(grey, 0.0006, 3).id(), grey.id());
}

TEST(MatteOpsTest, LightMatchLeavesThePersonOverBlackOrAtStrengthZero) {
  const RectF e(0, 0, 8, 8);
  const Picture person = Picture::color({0.6, 0.5, 0.4, 1}).cropped(e);
  EXPECT_EQ(lightMatched(person, flat(0.7, e), 0).id(), person.id());
  const auto over = pixel(lightMatched(person, flat(0, e), 1), 2, 2);
  EXPECT_NEAR(over[0], 0.6, 0.005);
  EXPECT_NEAR(over[2], 0.4, 0.005);
  // A bluish bright scene pulls the person towards blue, a little.
  const auto blue = pixel(lightMatched(person, Picture::color({0.2, 0.3, 0.9, 1}).cropped(e), 1), 2, 2);
  EXPECT_GT(blue[2], 0.4);
  EXPECT_LT(blue[0], 0.6);
}

TEST(MatteOpsTest, ShadowReachAndStrength) {
  const RectF e(100, 100, 50, 80);
  const Picture person = flat(1, e);
  const Picture shadow = personShadow(person, 2, 0.5);
  const RectF s = shadow.extent();
  EXPECT_DOUBLE_EQ(s.minX(), 100 - 120);
  EXPECT_DOUBLE_EQ(s.maxY(), 180 + 120);
  const auto px = cpu().renderFloats(shadow, s);
  float most = 0;
  for (size_t i = 3; i < px.size(); i += 4) most = std::max(most, px[i]);
  EXPECT_LE(most, 0.21 + 0.005);
  EXPECT_GT(most, 0.15);
}

}  // namespace
}  // namespace pellavo::matte
