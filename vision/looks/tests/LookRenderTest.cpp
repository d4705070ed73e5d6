/*
 * Checks how Look::apply builds a picture and what the grain generator yields, by drawing small
 * synthetic pictures and comparing pixels. The look tests take a fixture picture through
 * Look::apply and then through the CPU renderer, against a second drawing or an expected value
 * worked out in the test. One test renders the same picture with the GL evaluator too. The grain
 * tests rebuild the noise from its seed independently and compare it with the shared texture.
 */
#include "vision/looks/Look.h"
#include "vision/looks/LookRender.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlPictureEvaluator.h"
#include "platform/gpu/PictureParityCases.h"
#include "platform/picture/PictureRenderer.h"
#include "vision/looks/LookCubes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pellavo {
namespace {

// Opaque gradients with a different pattern in each channel, so swapped channels or axes show up.
// The corner is limited by the picture's size: in a 1 × 8 picture it takes the whole width of the
// upper four rows.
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

// Red needs the upper limit because 1.2 can carry it past 1; green and blue cannot leave the
// range.
Look warm() {
  Look l;
  l.id = "kit:test/warm";
  l.grade = [](LookRGB c) { return LookRGB{std::min(c[0] * 1.2f, 1.0f), c[1], c[2] * 0.7f}; };
  return l;
}

// Converts to straight alpha, so the comparisons see colours that are not multiplied by alpha.
QImage draw(const Picture& p, int w, int h) {
  return PictureRenderer().renderImage(p, RectF(0, 0, w, h)).convertToFormat(QImage::Format_ARGB32);
}

// Largest difference of a single channel, alpha included, over all pixels of `a`; `b` must be at
// least as large as `a`.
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
  // Equal ids show that the input picture itself came back, which is stricter than equal pixels.
  // An amount of exactly 0.01 still counts as nothing to draw; the other guards are a width of one
  // pixel and an extent without end.
  EXPECT_EQ(Look::apply(picture, warm(), false, 0.01, 0).id(), picture.id());
  EXPECT_EQ(Look::apply(picture, warm(), false, -1, 0).id(), picture.id());
  EXPECT_EQ(Look::apply(dot, warm(), false, 1, 0).id(), dot.id());
  EXPECT_EQ(Look::apply(infinite, warm(), false, 1, 0).id(), infinite.id());
}

TEST(LookApply, GradeGoesThroughTheCube) {
  const QImage source = fixture(64, 36);
  const QImage out = draw(Look::apply(Picture::fromImage(source), warm(), false, 1, 0), 64, 36);
  QImage expected = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) {
      // The same grade worked out in bytes: red 200 becomes 240, red 230 would be 276 and stops at
      // 255, blue 100 becomes 70. Transparent pixels are left out, as they have no colour to
      // grade.
      const QRgb p = expected.pixel(x, y);
      if (!qAlpha(p)) continue;
      expected.setPixel(x, y, qRgba(std::min(255, static_cast<int>(std::lround(qRed(p) * 1.2))), qGreen(p),
                                    static_cast<int>(std::lround(qBlue(p) * 0.7)), 255));
    }
  EXPECT_LE(maxDifference(out, expected), 3);  // the cube's interpolation and the finish's dither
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
  // Shows that weave and softening do change pixels here; without it the two equalities above
  // could hold for a look that ignores them.
  EXPECT_NE(a, fast);
}

// Every finishing layer at once (weave aside, which moves pixels).
Look finished() {
  Look look = warm();
  look.grain = 0.5f;
  look.grainSize = 1.6f;
  look.vignette = 0.6f;
  look.halation = 0.7f;
  look.bloom = 0.5f;
  look.bloomTint = {1, 0.9f, 0.7f};
  look.skin = 0.8f;
  look.soften = 0.4f;
  look.flicker = 0.5f;
  look.vhs = 0.6f;
  return look;
}

TEST(LookApply, WithoutFinishingOnlyTheDitherIsAdded) {
  const Picture picture = Picture::fromImage(fixture(96, 54));
  const Look look = warm();
  const QByteArray bytes = LookCubes::shared().cube(look, 1);
  // The aliasing shared_ptr points at the floats but owns the byte array, so the cube's bytes last
  // as long as the picture holds `data`.
  auto holder = std::make_shared<const QByteArray>(bytes);
  const std::shared_ptr<const float> data(holder, reinterpret_cast<const float*>(holder->constData()));
  // Draws the bare cube, four floats per entry, as the reference. One level of difference is then
  // all that the finish may add.
  const QImage graded = draw(picture.colorCube(data, LookCubes::kEntries * 4, LookCubes::kSize), 96, 54);
  EXPECT_LE(maxDifference(draw(Look::apply(picture, look, false, 1, 0.7), 96, 54), graded), 1);
}

TEST(LookApply, LowPowerDropsHalationAndBloom) {
  Look plain;
  plain.id = "kit:test/plain";
  // The copy keeps the id and the empty grade, so the glow fields are the sole difference between
  // the two looks.
  Look look = plain;
  look.halation = 1;
  look.bloom = 1;
  const QImage source = fixture(96, 54);
  // A white patch, bright enough to glow.
  QImage bright = source;
  for (int y = 20; y < 34; ++y)
    for (int x = 40; x < 56; ++x) bright.setPixel(x, y, qRgba(255, 255, 255, 255));
  const Picture picture = Picture::fromImage(bright);
  const QImage graded = draw(Look::apply(picture, plain, false, 1, 3), 96, 54);
  // Exact equality: in low power the glow fields must leave no trace, not even a rounding step.
  EXPECT_EQ(draw(Look::apply(picture, look, true, 1, 3), 96, 54), graded);
  // The pixel checked is (38, 27), two pixels left of the patch, which covers x 40 to 55 and y 20
  // to 33. More than 3 levels are asked for, so rounding or dither cannot pass as glow.
  const QImage glowing = draw(Look::apply(picture, look, false, 1, 3), 96, 54);
  // Next to the bright patch the glow lifts the picture.
  EXPECT_GT(qRed(glowing.pixel(38, 27)), qRed(graded.pixel(38, 27)) + 3);
}

TEST(LookApply, TransparentPixelsPassEveryKernel) {
  const Picture picture = Picture::fromImage(fixture(96, 54));
  for (const bool fast : {false, true}) {
    const QImage out = draw(Look::apply(picture, finished(), fast, 1, 1.5), 96, 54);
    // Looks at 3 × 3 of the 4 × 4 transparent corner, one pixel short of its border with opaque
    // pixels. 0u means that colour is zero as well as alpha, so no kernel may leave colour in a
    // transparent pixel.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(out.pixel(x, y), 0u) << x << "," << y << (fast ? " fast" : "");
    EXPECT_EQ(qAlpha(out.pixel(50, 30)), 255);
  }
}

TEST(LookApply, TheSameMomentGivesTheSamePixels) {
  const Picture picture = Picture::fromImage(fixture(96, 54));
  Look look = finished();
  look.weave = 0.8f;
  const QImage a = draw(Look::apply(picture, look, false, 1, 2.0), 96, 54);
  EXPECT_EQ(a, draw(Look::apply(picture, look, false, 1, 2.0), 96, 54));
  // Another grain frame (1/24 s later) changes the pixels.
  EXPECT_NE(a, draw(Look::apply(picture, look, false, 1, 2.0 + 1.0 / 24), 96, 54));
}

TEST(LookApply, GrainScaleFollowsThePictureHeight) {
  // 1.6 × 1.3 = 2.08 holds for both 720 and 1080, so the scale does not shrink below 1080 rows;
  // above that it grows with the height, and 2160 rows give 4.16.
  EXPECT_DOUBLE_EQ(lookGrainScale(1.6f, 720), 1.6f * 1.3);
  EXPECT_DOUBLE_EQ(lookGrainScale(1.6f, 1080), 1.6f * 1.3);
  EXPECT_DOUBLE_EQ(lookGrainScale(1.6f, 2160), 1.6f * 1.3 * 2);
}

// The GL evaluator draws the look nodes as the CPU does (Mesa llvmpipe in CI).
TEST(LookApply, GlAndCpuAgree) {
  auto device = GlDevice::create();
  // Asserted and not skipped, so a machine without a usable GL device fails the test.
  ASSERT_TRUE(device) << "EGL with OpenGL 4.3 core is needed (Mesa llvmpipe in CI)";
  Look look = finished();
  look.weave = 0.5f;
  const Picture picture = Picture::fromImage(fixture(160, 90));
  // Looks are drawn in the sRGB working space (the studio's look bakes and
  // the look lab); each kernel's parity in both spaces is a picture parity
  // case (within 2 levels). Here every step rounds to bytes and grain
  // multiplies a texel's difference by about 3, so the stack may differ by 3.
  for (const bool fast : {false, true}) {
    // One picture goes to both evaluators, so a difference can come from the drawing alone and not
    // from how the look was applied.
    const Picture looked = Look::apply(picture, look, fast, 0.9, 4.2);
    auto cpu = PictureRenderer().renderBuffer(looked, RectF(0, 0, 160, 90));
    ASSERT_TRUE(cpu);
    auto gl = PixelBuffer::make(160, 90, PixelFormat::bgra);
    ASSERT_TRUE(
        GlPictureEvaluator::render(**device, looked, *gl, {0, 0}, WorkingSpace::srgb, std::chrono::seconds(60)));
    EXPECT_LE(maxChannelDifference(*cpu, *gl), 3) << (fast ? "fast" : "normal");
  }
}

// The generator as written: xorshift64, four draws per cell, a wrapped 3 × 3
// smoothing, normalised; red = ((Q·0.28 + P·0.96)·0.16 + 0.5)·255.
TEST(LookGrain, FirstPixelsFromTheGenerator) {
  // The state is declared outside the field loop and runs on from one field to the next. Each
  // field therefore depends on the draws before it, and their order must match the texture's.
  uint64_t x = 0x2545F4914F6CDD1DULL;
  std::vector<std::vector<double>> fields;
  for (int f = 0; f < 4; ++f) {
    std::vector<double> raw(65536), smooth(65536);
    for (double& v : raw) {
      double sum = 0;
      for (int i = 0; i < 4; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The upper 24 bits scaled by 2^-24 give a value from 0 to just under 1. Four of them add
        // up to a rough bell shape around 2, which the subtraction below moves to 0.
        sum += std::ldexp(static_cast<double>(x >> 40), -24);
      }
      v = sum - 2;
    }
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) {
        double s = 0;
        // The weights are 1-2-1 across and down, 16 in total, hence the division. Adding 256
        // before the remainder keeps indices from going negative: row 0 with dr = -1 reads row
        // 255, so the tile joins without a seam.
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc)
            s += raw[((r + dr + 256) % 256) * 256 + (c + dc + 256) % 256] * (2 - std::abs(dr)) * (2 - std::abs(dc));
        smooth[r * 256 + c] = s / 16;
      }
    double mean = 0, var = 0;
    for (double v : smooth) mean += v;
    mean /= 65536;
    for (double v : smooth) var += (v - mean) * (v - mean);
    // Divides by the number of cells, not by one less; the deviation must be that of the whole
    // field for the result to match.
    const double sd = std::sqrt(var / 65536);
    for (double& v : smooth) v = (v - mean) / sd;
    fields.push_back(smooth);
  }
  const QImage& t = lookGrainTexture();
  for (int i = 0; i < 4; ++i) {
    // Field 0 is shared by the three channels and weighs 0.96 against 0.28 for the channel's own
    // field, so the grain is mostly grey with a little colour. With both fields at 0 the value is
    // 127.5, cut to 127; with both at 1 it is (1.24 × 0.16 + 0.5) × 255, cut to 178.
    auto channel = [&](int f) {
      return static_cast<int>(std::clamp(((fields[f][i] * 0.28 + fields[0][i] * 0.96) * 0.16 + 0.5) * 255, 0.0, 255.0));
    };
    const QRgb p = t.pixel(i, 0);
    // Fields 1 to 3 belong to red, green and blue. The tolerance of one level leaves room for
    // float against double at the cut to an integer.
    EXPECT_NEAR(qRed(p), channel(1), 1) << i;
    EXPECT_NEAR(qGreen(p), channel(2), 1) << i;
    EXPECT_NEAR(qBlue(p), channel(3), 1) << i;
  }
}

TEST(LookGrain, TextureFromTheGenerator) {
  const QImage& t = lookGrainTexture();
  ASSERT_EQ(t.size(), QSize(256, 256));
  uint64_t state = 0x2545F4914F6CDD1DULL;
  for (int field = 0; field < 4; ++field) {
    // lookNoiseField takes the state by reference and moves it on, so the four calls yield four
    // different fields from one seed.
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
  EXPECT_NEAR(sum / 65536, 127.5, 1.0);  // centred on grey
  EXPECT_EQ(qAlpha(t.pixel(0, 0)), 255);
}

}  // namespace
}  // namespace pellavo
