// Pixel probes of every picture operation on small pictures.

#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/tests/PictureProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace pellavo {
namespace {

using testing_support::checkerboard;
using testing_support::greyPicture;
using testing_support::near;
using testing_support::Pixel;
using testing_support::Probe;

const PictureColor kRed{1, 0, 0, 1};
const PictureColor kBlue{0, 0, 1, 1};
const PictureColor kWhite{1, 1, 1, 1};

Picture block(PictureColor color, const RectF& rect) { return Picture::color(color).cropped(rect); }

TEST(PictureOperations, ColourAndCropKeepPixelsWhoseCentresAreInside) {
  Probe probe(block(kRed, RectF(1, 1, 2, 2)), RectF(0, 0, 4, 4));
  EXPECT_TRUE(near(probe.at(1, 1), {1, 0, 0, 1}));
  EXPECT_TRUE(near(probe.at(2, 2), {1, 0, 0, 1}));
  EXPECT_TRUE(near(probe.at(0, 1), {0, 0, 0, 0}));
  EXPECT_TRUE(near(probe.at(3, 3), {0, 0, 0, 0}));
  // A row a b c d cropped at fractions: centres 0.5, 1.5 and 2.5 lie in [0.4, 2.6).
  const Picture row = greyPicture({{0.2f, 0.4f, 0.6f, 0.8f}});
  Probe fractional(row.cropped(RectF(0.4, 0, 2.2, 1)), RectF(0, 0, 4, 1));
  EXPECT_NEAR(fractional.at(0, 0)[3], 1, 1e-6);
  EXPECT_NEAR(fractional.at(2, 0)[0], 0.6, 0.01);
  EXPECT_NEAR(fractional.at(3, 0)[3], 0, 1e-6);
  Probe later(row.cropped(RectF(0.6, 0, 3, 1)), RectF(0, 0, 4, 1));
  EXPECT_NEAR(later.at(0, 0)[3], 0, 1e-6);
}

TEST(PictureOperations, GradientsHitTheirEndColours) {
  // End points on pixel centres.
  const Picture linear = Picture::linearGradient({2.5, 5.5}, kRed, {12.5, 5.5}, kBlue);
  Probe l(linear, RectF(0, 0, 16, 10));
  EXPECT_TRUE(near(l.at(2, 5), {1, 0, 0, 1}));
  EXPECT_TRUE(near(l.at(12, 5), {0, 0, 1, 1}));
  EXPECT_TRUE(near(l.at(7, 9), {0.5, 0, 0.5, 1}));  // perpendicular to the axis nothing changes
  EXPECT_TRUE(near(l.at(0, 0), {1, 0, 0, 1}));      // constant beyond the ends
  EXPECT_TRUE(near(l.at(15, 3), {0, 0, 1, 1}));

  const Picture radial = Picture::radialGradient({8.5, 8.5}, 2, kWhite, 6, {1, 1, 1, 0});
  Probe r(radial, RectF(0, 0, 17, 17));
  EXPECT_TRUE(near(r.at(8, 8), {1, 1, 1, 1}));
  EXPECT_TRUE(near(r.at(12, 8), {0.5, 0.5, 0.5, 0.5}));
  EXPECT_TRUE(near(r.at(15, 8), {0, 0, 0, 0}));
  EXPECT_TRUE(near(r.at(8, 4), r.at(12, 8)));
}

TEST(PictureOperations, ColourMatrixWorksOnStraightColour) {
  struct Case {
    const char* name;
    PictureColor input;
    PictureColorMatrix matrix;
    Pixel expected;
  };
  PictureColorMatrix alphaHalf;
  alphaHalf.m[3] = {0, 0, 0, 0.5};
  PictureColorMatrix swap;
  swap.m = {{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
  PictureColorMatrix lift;
  lift.bias = {0.1, 0, 0, 0};
  const Case cases[] = {
      {"opacity of opaque", kRed, alphaHalf, {0.5, 0, 0, 0.5}},
      {"opacity of translucent", {1, 0, 0, 0.5}, alphaHalf, {0.25, 0, 0, 0.25}},
      {"channel swap", {1, 0.5, 0, 1}, swap, {0, 0.5, 1, 1}},
      {"swap keeps straight colour", {1, 0.5, 0, 0.5}, swap, {0, 0.25, 0.5, 0.5}},
      {"bias", {0, 0, 0, 1}, lift, {0.1f, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    for (WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
      // A matrix in the linear space works on linear values; compare those cases in sRGB only.
      if (space == WorkingSpace::linear && std::string(c.name) != "opacity of opaque") continue;
      Probe probe(block(c.input, RectF(0, 0, 2, 2)).colorMatrix(c.matrix), RectF(0, 0, 2, 2),
                  PictureRenderer(space));
      EXPECT_TRUE(near(probe.at(1, 1), c.expected, 2.0f / 255)) << c.name;
    }
  }
  Probe opacity(block(kRed, RectF(0, 0, 2, 2)).multipliedAlpha(0.4), RectF(0, 0, 2, 2));
  EXPECT_TRUE(near(opacity.at(0, 0), {0.4f, 0, 0, 0.4f}));
}

TEST(PictureOperations, SourceOverComposites) {
  const Picture top = block({1, 0, 0, 0.5}, RectF(0, 0, 2, 2));
  const Picture bottom = block(kBlue, RectF(1, 0, 2, 2));
  Probe probe(top.compositedOver(bottom), RectF(0, 0, 3, 2));
  EXPECT_TRUE(near(probe.at(0, 0), {0.5, 0, 0, 0.5}));
  EXPECT_TRUE(near(probe.at(1, 0), {0.5, 0, 0.5, 1}));
  EXPECT_TRUE(near(probe.at(2, 0), {0, 0, 1, 1}));
  // With opacity on the whole stack (not on each part).
  Probe faded(top.compositedOver(bottom).multipliedAlpha(0.5).compositedOver(block(kWhite, RectF(0, 0, 3, 2))),
              RectF(0, 0, 3, 2));
  EXPECT_TRUE(near(faded.at(1, 0), {0.75, 0.5, 0.75, 1}));
}

// Pieces whose extents do not meet are drawn each in its own part; the
// translucent pixels of both must come out as they are, alone, under a
// further layer and over a background.
TEST(PictureOperations, SourceOverOfPiecesSideBySide) {
  const Picture left = block({1, 0, 0, 0.5}, RectF(0, 0, 2, 2));
  const Picture right = block({0, 0, 1, 0.25}, RectF(3, 0, 2, 2));
  const Picture pair = right.compositedOver(left);
  Probe alone(pair, RectF(0, 0, 5, 2));
  EXPECT_TRUE(near(alone.at(1, 1), {0.5, 0, 0, 0.5}));
  EXPECT_TRUE(near(alone.at(2, 0), {0, 0, 0, 0}));
  EXPECT_TRUE(near(alone.at(4, 1), {0, 0, 0.25, 0.25}));
  Probe stacked(block({0, 1, 0, 0.5}, RectF(1, 0, 3, 1)).compositedOver(pair), RectF(0, 0, 5, 2));
  EXPECT_TRUE(near(stacked.at(1, 0), {0.25, 0.5, 0, 0.75}, 2.0f / 255));
  EXPECT_TRUE(near(stacked.at(3, 0), {0, 0.5, 0.125, 0.625}, 2.0f / 255));
  EXPECT_TRUE(near(stacked.at(0, 1), {0.5, 0, 0, 0.5}));
  Probe over(pair.compositedOver(block(kWhite, RectF(0, 0, 5, 2))), RectF(0, 0, 5, 2));
  EXPECT_TRUE(near(over.at(0, 0), {1, 0.5, 0.5, 1}, 2.0f / 255));
  EXPECT_TRUE(near(over.at(2, 1), {1, 1, 1, 1}));
  EXPECT_TRUE(near(over.at(3, 0), {0.75, 0.75, 1, 1}, 2.0f / 255));
}

TEST(PictureOperations, OpaqueLayersHideWhatIsUnderThem) {
  const Picture under = Picture::color(kRed);
  const Picture opaque = greyPicture({{0.25f, 0.75f}, {0.5f, 1.0f}});  // marked opaque
  Probe covered(opaque.compositedOver(under).cropped(RectF(-1, 0, 3, 2)), RectF(-1, 0, 3, 2));
  EXPECT_TRUE(near(covered.at(0, 1), {0.25, 0.25, 0.25, 1}));
  EXPECT_TRUE(near(covered.at(1, 0), {1, 1, 1, 1}));
  EXPECT_TRUE(near(covered.at(-1, 0), {1, 0, 0, 1}));  // beside the layer the colour shows
  // The same pixels without the promise, and translucent pixels, still blend.
  auto translucent = PixelBuffer::make(1, 1, PixelFormat::bgra);
  translucent->row(0)[0] = translucent->row(0)[1] = translucent->row(0)[2] = 0;
  translucent->row(0)[3] = 128;
  Probe blended(Picture::fromBuffer(translucent).compositedOver(under), RectF(0, 0, 1, 1));
  EXPECT_TRUE(near(blended.at(0, 0), {127.0f / 255, 0, 0, 1}, 2.0f / 255));
  Probe faded(opaque.multipliedAlpha(0.5).compositedOver(under).cropped(RectF(0, 0, 2, 2)), RectF(0, 0, 2, 2));
  EXPECT_TRUE(near(faded.at(1, 0), {1, 0.5, 0.5, 1}, 2.0f / 255));
}

TEST(PictureOperations, BlendsWithMaskAndAlphaMask) {
  const Picture red = block(kRed, RectF(0, 0, 4, 1));
  const Picture blue = block(kBlue, RectF(0, 0, 5, 1));
  struct Case {
    const char* name;
    PictureColor mask;
    bool alpha;
    Pixel expected;
  };
  const Case cases[] = {
      {"white", kWhite, false, {1, 0, 0, 1}},
      {"black", {0, 0, 0, 1}, false, {0, 0, 1, 1}},
      {"grey", {0.5, 0.5, 0.5, 1}, false, {0.5, 0, 0.5, 1}},
      {"transparent", {1, 1, 1, 0.25}, false, {0.25, 0, 0.75, 1}},
      {"alpha quarter", {0, 0, 0, 0.25}, true, {0.25, 0, 0.75, 1}},
      {"alpha opaque black", {0, 0, 0, 1}, true, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    // Generated masks and rendered masks take different paths; both must agree.
    for (bool generated : {true, false}) {
      const Picture mask = generated ? Picture::roundedRectangle(RectF(0, 0, 3, 1), 0, c.mask)
                                     : block(c.mask, RectF(0, 0, 3, 1));
      const Picture blended = c.alpha ? red.blendedWithAlphaMask(mask, blue) : red.blendedWithMask(mask, blue);
      Probe probe(blended, RectF(0, 0, 5, 1));
      EXPECT_TRUE(near(probe.at(1, 0), c.expected, 2.0f / 255)) << c.name << " generated " << generated;
      EXPECT_TRUE(near(probe.at(3, 0), {0, 0, 1, 1})) << "outside the mask the background shows";
    }
  }
  // Over nothing, what the mask hides becomes transparent.
  Probe cut(red.blendedWithMask(Picture::roundedRectangle(RectF(0, 0, 2, 1), 0, kWhite), Picture()),
            RectF(0, 0, 4, 1));
  EXPECT_TRUE(near(cut.at(1, 0), {1, 0, 0, 1}));
  EXPECT_TRUE(near(cut.at(2, 0), {0, 0, 0, 0}));
}

TEST(PictureOperations, RoundedRectanglesAndStrokes) {
  Probe fill(Picture::roundedRectangle(RectF(2, 2, 16, 12), 4, kWhite), RectF(0, 0, 20, 16));
  EXPECT_TRUE(near(fill.at(2, 2), {0, 0, 0, 0}));  // the corner is cut
  EXPECT_TRUE(near(fill.at(10, 8), {1, 1, 1, 1}));
  EXPECT_TRUE(near(fill.at(2, 8), {1, 1, 1, 1}));  // straight edges are exact
  EXPECT_TRUE(near(fill.at(1, 8), {0, 0, 0, 0}));
  const float rim = fill.at(2, 4)[3];  // on the arc: partly covered
  EXPECT_GT(rim, 0.05f);
  EXPECT_LT(rim, 0.95f);

  Probe stroke(Picture::roundedRectangleStroke(RectF(2, 2, 16, 12), 0, 2, kRed), RectF(0, 0, 20, 16));
  EXPECT_TRUE(near(stroke.at(1, 8), {1, 0, 0, 1}));
  EXPECT_TRUE(near(stroke.at(2, 8), {1, 0, 0, 1}));
  EXPECT_TRUE(near(stroke.at(3, 8), {0, 0, 0, 0}));
  EXPECT_TRUE(near(stroke.at(0, 8), {0, 0, 0, 0}));
  EXPECT_TRUE(near(stroke.at(10, 8), {0, 0, 0, 0}));
  EXPECT_TRUE(near(stroke.at(10, 14), {1, 0, 0, 1}));
}

TEST(PictureOperations, GaussianBlurKeepsItsEnergyAtEverySize) {
  struct Case {
    double sigma;
    int side;
  };
  const Case cases[] = {{1.5, 16}, {4, 16}, {18, 64}, {40, 48}};  // 18 and 40 are blurred shrunk
  for (const Case& c : cases) {
    for (WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
      const Picture square = block(kWhite, RectF(0, 0, c.side, c.side));
      const Picture blurred = square.gaussianBlurred(c.sigma);
      Probe probe(blurred, blurred.extent(), PictureRenderer(space));
      const double energy = probe.sum(3);
      EXPECT_NEAR(energy, c.side * c.side, 0.01 * c.side * c.side) << "sigma " << c.sigma;
      // Symmetric about the square's centre.
      const Pixel left = probe.at(-2, c.side / 2);
      const Pixel right = probe.at(c.side + 1, c.side / 2);
      EXPECT_TRUE(near(left, right, 3.0f / 255)) << "sigma " << c.sigma;
      EXPECT_GT(left[3], 0.01f);
    }
  }
}

TEST(PictureOperations, BlurResultsAreReusedWhileThePictureLives) {
  const Picture blurred = block(kWhite, RectF(0, 0, 40, 40)).gaussianBlurred(18);
  PictureRenderer renderer;
  renderer.renderFloats(blurred, RectF(0, 0, 40, 40));
  EXPECT_EQ(PictureRenderer::lastFiltersComputed(), 1);
  const auto second = renderer.renderFloats(blurred, RectF(0, 0, 40, 40));
  EXPECT_EQ(PictureRenderer::lastFiltersComputed(), 0);
  const auto inside = renderer.renderFloats(blurred, RectF(10, 10, 5, 5));
  EXPECT_EQ(PictureRenderer::lastFiltersComputed(), 0);
  EXPECT_FLOAT_EQ(inside[3], second[(25 * 40 + 10) * 4 + 3]);  // plane pixel (10, 14)
  renderer.renderFloats(blurred, RectF(-30, -30, 100, 100));  // more than was kept
  EXPECT_EQ(PictureRenderer::lastFiltersComputed(), 1);
  // The linear space keeps its own result.
  PictureRenderer(WorkingSpace::linear).renderFloats(blurred, RectF(0, 0, 40, 40));
  EXPECT_EQ(PictureRenderer::lastFiltersComputed(), 1);
}

TEST(PictureOperations, BoxBlurAveragesItsSquare) {
  const Picture blurred = block(kWhite, RectF(0, 0, 10, 10)).boxBlurred(2);
  Probe probe(blurred, blurred.extent());
  EXPECT_NEAR(probe.sum(3), 100, 1);
  EXPECT_NEAR(probe.at(0, 5)[3], 0.6, 0.01);   // 3 of 5 columns inside
  EXPECT_NEAR(probe.at(0, 0)[3], 0.36, 0.01);  // 3 × 3 of 5 × 5
  EXPECT_NEAR(probe.at(5, 5)[3], 1, 0.005);
}

TEST(PictureOperations, AreaAverage) {
  Probe board(checkerboard(16, 16, 1).areaAverage(RectF(0, 0, 16, 16)), RectF(0, 0, 1, 1));
  EXPECT_TRUE(near(board.at(0, 0), {0.5, 0.5, 0.5, 1}, 1.0f / 255));
  // Transparent pixels count: half the rectangle is outside the picture.
  Probe half(block(kWhite, RectF(0, 0, 16, 16)).areaAverage(RectF(0, 0, 32, 16)), RectF(0, 0, 1, 1));
  EXPECT_TRUE(near(half.at(0, 0), {0.5, 0.5, 0.5, 0.5}, 1.0f / 255));
  // The average of a part only.
  const Picture ramp = greyPicture({{0.0f, 0.2f, 0.4f, 0.6f}});
  Probe part(ramp.areaAverage(RectF(2, 0, 2, 1)), RectF(2, 0, 1, 1));
  EXPECT_NEAR(part.at(2, 0)[0], 0.5, 1.0f / 255);
}

TEST(PictureOperations, DissolveRunsFromOneToTheOther) {
  const Picture red = block(kRed, RectF(0, 0, 4, 4));
  const Picture blue = block(kBlue, RectF(0, 0, 4, 4));
  struct Case {
    double progress;
    Pixel expected;
  };
  for (const Case& c : {Case{0, {1, 0, 0, 1}}, Case{0.5, {0.5, 0, 0.5, 1}}, Case{1, {0, 0, 1, 1}},
                        Case{0.25, {0.75, 0, 0.25, 1}}}) {
    Probe probe(red.dissolved(blue, c.progress), RectF(0, 0, 4, 4));
    EXPECT_TRUE(near(probe.at(2, 2), c.expected)) << c.progress;
  }
  // Where only one side has pixels, it fades.
  Probe uneven(block(kRed, RectF(0, 0, 2, 1)).dissolved(block(kBlue, RectF(2, 0, 2, 1)), 0.5), RectF(0, 0, 4, 1));
  EXPECT_TRUE(near(uneven.at(0, 0), {0.5, 0, 0, 0.5}));
  EXPECT_TRUE(near(uneven.at(3, 0), {0, 0, 0.5, 0.5}));
}

TEST(PictureOperations, PixellateFillsEachCellWithItsAverage) {
  const Picture picture = greyPicture({{0.0f, 0.2f, 1.0f, 1.0f},
                                       {0.4f, 0.6f, 1.0f, 0.0f},
                                       {0.1f, 0.1f, 0.1f, 0.1f},
                                       {0.3f, 0.3f, 0.3f, 0.3f}});
  Probe probe(picture.pixellated({0, 0}, 2), RectF(0, 0, 4, 4));
  for (auto [x, y] : {std::pair{0, 3}, {1, 3}, {0, 2}, {1, 2}}) EXPECT_NEAR(probe.at(x, y)[0], 0.3, 0.01);
  EXPECT_NEAR(probe.at(3, 2)[0], 0.75, 0.01);
  EXPECT_NEAR(probe.at(2, 0)[0], 0.2, 0.01);
  // Cells are aligned on the centre, not on the picture.
  Probe shifted(picture.pixellated({1, 1}, 2), RectF(0, 0, 4, 4));
  EXPECT_NEAR(shifted.at(1, 2)[0], (0.6 + 1.0 + 0.1 + 0.1) / 4, 0.01);
  EXPECT_NEAR(shifted.at(0, 0)[3], 0.25, 0.01);  // three of its cell's pixels lie outside the picture
}

TEST(PictureOperations, VignetteDarkensTowardsTheEdge) {
  const Picture white = block(kWhite, RectF(0, 0, 21, 21));
  Probe probe(white.vignetted({10.5, 10.5}, 10, 0.6, 0.5), RectF(0, 0, 21, 21));
  EXPECT_TRUE(near(probe.at(10, 10), {1, 1, 1, 1}));
  EXPECT_TRUE(near(probe.at(0, 0), {0.4f, 0.4f, 0.4f, 1}));
  const float between = probe.at(18, 10)[0];  // distance 8: between 5 and 10
  EXPECT_GT(between, 0.45f);
  EXPECT_LT(between, 0.95f);
}

TEST(PictureOperations, ColourSplitPullsRedAndBlueApartWithEdgesRepeated) {
  const Picture row = greyPicture({{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}});
  // A half-covered block inside a clear row: the split keeps each pixel's
  // own alpha, so no colour lands where there was none.
  auto clearRow = PixelBuffer::make(4, 1, PixelFormat::bgra);
  for (int x = 0; x < 4; ++x) {
    const uint8_t level = (x == 1 || x == 2) ? 102 : 0, alpha = (x == 1 || x == 2) ? 128 : 0;
    uint8_t* p = clearRow->row(0) + 4 * x;
    p[0] = p[1] = p[2] = level;
    p[3] = alpha;
  }
  const Picture half = Picture::fromBuffer(clearRow);
  for (const WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
    SCOPED_TRACE(space == WorkingSpace::srgb ? "srgb" : "linear");
    const PictureRenderer renderer(space, 1);
    // The linear space rounds through its conversions.
    const float tolerance = space == WorkingSpace::srgb ? 1.5f / 255 : 3.0f / 255;
    Probe whole(row.colorSplit(2), RectF(0, 0, 6, 1), renderer);
    EXPECT_TRUE(near(whole.at(0, 0), {0.1f, 0.1f, 0.3f, 1}, tolerance));
    EXPECT_TRUE(near(whole.at(3, 0), {0.2f, 0.4f, 0.6f, 1}, tolerance));
    EXPECT_TRUE(near(whole.at(5, 0), {0.4f, 0.6f, 0.6f, 1}, tolerance));
    Probe swapped(row.colorSplit(-1), RectF(0, 0, 6, 1), renderer);
    EXPECT_TRUE(near(swapped.at(2, 0), {0.4f, 0.3f, 0.2f, 1}, tolerance));
    if (space == WorkingSpace::srgb) {
      Probe fraction(row.colorSplit(0.5), RectF(0, 0, 6, 1), renderer);
      EXPECT_TRUE(near(fraction.at(2, 0), {0.25f, 0.3f, 0.35f, 1}, 2.0f / 255));
    }
    Probe translucent(half.colorSplit(1), RectF(0, 0, 4, 1), renderer);
    EXPECT_TRUE(near(translucent.at(0, 0), {0, 0, 0, 0}, tolerance));
    EXPECT_TRUE(near(translucent.at(1, 0), {0, 0.4f, 0.4f, 0.5f}, 2 * tolerance));
    EXPECT_TRUE(near(translucent.at(2, 0), {0.4f, 0.4f, 0, 0.5f}, 2 * tolerance));
    EXPECT_TRUE(near(translucent.at(3, 0), {0, 0, 0, 0}, tolerance));
  }
  EXPECT_EQ(row.colorSplit(0).node(), row.node());
}

TEST(PictureOperations, ToneCurvesConvertBetweenSrgbAndLinear) {
  const Picture grey = block({0.5, 0.5, 0.5, 1}, RectF(0, 0, 1, 1));
  Probe toLinear(grey.srgbToLinear(), RectF(0, 0, 1, 1));
  EXPECT_NEAR(toLinear.at(0, 0)[1], 0.2158, 1.5 / 255);
  Probe back(grey.srgbToLinear().linearToSrgb(), RectF(0, 0, 1, 1));
  EXPECT_NEAR(back.at(0, 0)[1], 0.5, 2.0 / 255);
  // Straight colour is converted, so a translucent pixel keeps its alpha.
  Probe translucent(block({0.5, 0.5, 0.5, 0.5}, RectF(0, 0, 1, 1)).srgbToLinear(), RectF(0, 0, 1, 1));
  EXPECT_NEAR(translucent.at(0, 0)[0], 0.2158 * 0.5, 1.5 / 255);
  EXPECT_NEAR(translucent.at(0, 0)[3], 0.5, 1.0 / 255);
}

TEST(PictureOperations, ColourControls) {
  struct Case {
    const char* name;
    PictureColor input;
    double saturation, brightness, contrast;
    Pixel expected;
  };
  const Case cases[] = {
      {"grey at saturation 0", {1, 0.5, 0, 1}, 0, 0, 1, {0.5702f, 0.5702f, 0.5702f, 1}},
      {"brightness", {0.2, 0.2, 0.2, 1}, 1, 0.1, 1, {0.3f, 0.3f, 0.3f, 1}},
      {"contrast", {0.6, 0.4, 0.5, 1}, 1, 0, 2, {0.7f, 0.3f, 0.5f, 1}},
      {"clamped", {0.9, 0.9, 0.9, 1}, 1, 0.5, 1, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    Probe probe(block(c.input, RectF(0, 0, 1, 1)).colorControls(c.saturation, c.brightness, c.contrast),
                RectF(0, 0, 1, 1));
    EXPECT_TRUE(near(probe.at(0, 0), c.expected, 2.0f / 255)) << c.name;
  }
  // Translucent pixels are adjusted in straight colour and keep their alpha,
  // transparent ones stay so, across rows longer than one run of the loops.
  Probe wide(block({0.6, 0.4, 0.5, 0.5}, RectF(0, 0, 130, 1)).colorControls(1, 0.1, 2), RectF(0, 0, 150, 1));
  for (int x : {0, 63, 64, 129})
    EXPECT_TRUE(near(wide.at(x, 0), {0.45f, 0.25f, 0.35f, 0.5f}, 2.0f / 255)) << x;
  EXPECT_TRUE(near(wide.at(140, 0), {0, 0, 0, 0}, 0.5f / 255));
}

TEST(PictureOperations, ClampingRepeatsTheEdgePixelsWithoutEnd) {
  // Rows top first: 0.1 0.2 0.3 over 0.4 0.5 0.6, so (0, 0) holds 0.4 and (2, 1) holds 0.3.
  const Picture small = greyPicture({{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}});
  const Picture clamped = small.clampedToExtent();
  EXPECT_TRUE(clamped.extent().isInfinite());
  EXPECT_EQ(clamped.clampedToExtent().id(), clamped.id());
  const Picture red = Picture::color(kRed);
  EXPECT_EQ(red.clampedToExtent().id(), red.id());
  for (const WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
    SCOPED_TRACE(space == WorkingSpace::linear ? "linear" : "sRGB");
    // Taller than one band of rows, so bands read edge rows outside themselves.
    Probe probe(clamped, RectF(-40, -50, 90, 110), PictureRenderer(space));
    auto grey = [](float v) { return Pixel{v, v, v, 1}; };
    const struct {
      int x, y;
      float value;
    } cases[] = {{0, 0, 0.4f},   {2, 1, 0.3f},    {-40, -50, 0.4f}, {49, 59, 0.3f}, {-40, 59, 0.1f},
                 {49, -50, 0.6f}, {1, -50, 0.5f}, {1, 59, 0.2f},    {-7, 1, 0.1f},  {30, 0, 0.6f}};
    for (const auto& c : cases) EXPECT_TRUE(near(probe.at(c.x, c.y), grey(c.value))) << c.x << ", " << c.y;
  }
  // The edge pixels are those whose centres lie inside a fractional extent.
  Probe cut(small.cropped(RectF(0.6, 0, 1.8, 2)).clampedToExtent(), RectF(-2, 0, 7, 2));
  EXPECT_TRUE(near(cut.at(-2, 0), {0.5, 0.5, 0.5, 1}));
  EXPECT_TRUE(near(cut.at(4, 1), {0.2, 0.2, 0.2, 1}));
  // A blur of a clamped plain picture keeps its colour up to the edge, where
  // one of the unclamped picture fades into the transparent outside.
  const Picture plain = block(kBlue, RectF(0, 0, 20, 20));
  Probe blurred(plain.clampedToExtent().gaussianBlurred(4).cropped(RectF(0, 0, 20, 20)), RectF(0, 0, 20, 20));
  EXPECT_TRUE(near(blurred.at(0, 0), {0, 0, 1, 1}));
  Probe faded(plain.gaussianBlurred(4).cropped(RectF(0, 0, 20, 20)), RectF(0, 0, 20, 20));
  EXPECT_LT(faded.at(0, 0)[3], 0.5f);
}

// A large blur of a clamped picture reads the repeated edges as it shrinks
// the picture and enlarges straight into each band; it must give what the
// same blur gives of the clamp drawn out whole first, in any part drawn alone.
TEST(PictureOperations, LargeBlursOfClampedPicturesMatchTheClampDrawnOut) {
  auto buffer = PixelBuffer::make(61, 47, PixelFormat::bgra);
  for (int y = 0; y < 47; ++y) {
    for (int x = 0; x < 61; ++x) {
      uint8_t* p = buffer->row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(x * 4);
      p[1] = static_cast<uint8_t>((x / 5 + y / 4) % 2 ? 230 : 20);
      p[2] = static_cast<uint8_t>(y * 5);
      p[3] = 255;
    }
  }
  buffer->setOpaque(true);
  const Picture image = Picture::fromBuffer(buffer);
  const RectF all(0, 0, 61, 47);
  struct Case {
    const char* name;
    Picture clamped;
    double sigma;
    RectF drawn;
  };
  const Case cases[] = {
      {"whole picture", image.clampedToExtent(), 12, all},
      {"part drawn alone", image.clampedToExtent(), 12, RectF(7, 5, 30, 20)},
      {"part across the edge", image.clampedToExtent(), 8, RectF(-9, 30, 40, 30)},
      {"edges inside the picture", image.cropped(RectF(10.4, 6, 30, 25)).clampedToExtent(), 12, all},
      {"strong blur", image.clampedToExtent(), 40, all},
  };
  for (const Case& c : cases) {
    for (const WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
      const PictureRenderer renderer(space);
      const RectF wide = c.drawn.outsetBy(4 * c.sigma + 8);
      const Picture drawnOut =
          Picture::fromBuffer(renderer.renderBuffer(c.clamped, wide)).translated(wide.minX(), wide.minY());
      Probe direct(c.clamped.gaussianBlurred(c.sigma).cropped(all), c.drawn, renderer);
      Probe reference(drawnOut.gaussianBlurred(c.sigma).cropped(all), c.drawn, renderer);
      // The same bytes in sRGB; the linear reference went through bytes once more.
      const float tolerance = space == WorkingSpace::srgb ? 0.5f / 255 : 1.5f / 255;
      const int x0 = static_cast<int>(c.drawn.minX()), y0 = static_cast<int>(c.drawn.minY());
      for (int y = y0; y < y0 + static_cast<int>(c.drawn.height()); y += 3) {
        for (int x = x0; x < x0 + static_cast<int>(c.drawn.width()); x += 3) {
          ASSERT_TRUE(near(direct.at(x, y), reference.at(x, y), tolerance))
              << c.name << (space == WorkingSpace::linear ? " (linear)" : " (sRGB)") << " at " << x << ", " << y;
        }
      }
    }
  }
}

// A zoom, turn or shift of a clamped picture samples the clamp's own pixels
// with their edges repeated; it must give the bytes of the same transform of
// the clamp drawn out whole.
TEST(PictureOperations, TransformsOfClampedPicturesMatchTheClampDrawnOut) {
  auto makeImage = [] {
    auto buffer = PixelBuffer::make(41, 29, PixelFormat::bgra);
    for (int y = 0; y < 29; ++y) {
      for (int x = 0; x < 41; ++x) {
        uint8_t* p = buffer->row(y) + 4 * x;
        p[0] = static_cast<uint8_t>(x * 6);
        p[1] = static_cast<uint8_t>((x / 3 + y / 3) % 2 ? 220 : 30);
        p[2] = static_cast<uint8_t>(y * 8);
        p[3] = 255;
      }
    }
    buffer->setOpaque(true);
    return Picture::fromBuffer(buffer);
  };
  const RectF all(0, 0, 41, 29);
  const AffineTransform zoom = AffineTransform::translation(-20, -14)
                                   .then(AffineTransform::scale(1.3, 1.3))
                                   .then(AffineTransform::translation(23.4, 11.7));
  const AffineTransform shrink = AffineTransform::translation(-20, -14)
                                     .then(AffineTransform::scale(0.6, 0.6))
                                     .then(AffineTransform::rotation(0.3))
                                     .then(AffineTransform::translation(20, 14));
  struct Case {
    const char* name;
    Picture clamped;
    AffineTransform transform;
  };
  PictureColorMatrix dim;
  dim.m = {{{0.5, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.8, 0}, {0, 0, 0, 1}}};
  // One set of pictures serves both working spaces, as a source's picture
  // does when the studio switches space.
  const std::vector<Case> cases = [&] {
    const Picture image = makeImage();
    return std::vector<Case>{
        {"zoom shaken off centre", image.clampedToExtent(), zoom},
        {"shrunk and turned", image.clampedToExtent(), shrink},
        {"edges inside the picture", image.cropped(RectF(6.5, 4, 25, 18)).clampedToExtent(), shrink},
        // The clamped picture has work of its own, so its pixels are made first.
        {"clamp of a colour change", image.colorMatrix(dim).clampedToExtent(), zoom},
    };
  }();
  for (const WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
    for (const Case& c : cases) {
      const PictureRenderer renderer(space);
      const RectF wide = all.outsetBy(60);
      const Picture drawnOut =
          Picture::fromBuffer(renderer.renderBuffer(c.clamped, wide)).translated(wide.minX(), wide.minY());
      Probe direct(c.clamped.transformed(c.transform).cropped(all), all, renderer);
      Probe reference(drawnOut.transformed(c.transform).cropped(all), all, renderer);
      ASSERT_FALSE(direct.empty() || reference.empty()) << c.name;
      const float tolerance = space == WorkingSpace::srgb ? 0.5f / 255 : 1.5f / 255;
      for (int y = 0; y < 29; ++y) {
        for (int x = 0; x < 41; ++x) {
          ASSERT_TRUE(near(direct.at(x, y), reference.at(x, y), tolerance))
              << c.name << (space == WorkingSpace::linear ? " (linear)" : " (sRGB)") << " at " << x << ", " << y;
        }
      }
    }
  }
}

// Band memory is reused from one drawing to the next on a thread. An opaque
// pixel with much red, read as a float, is not a number; a linear zoom drawn
// where an sRGB drawing left such bytes must not let them through. Both
// regions fit in one band, so both are drawn on this thread.
TEST(PictureOperations, LinearZoomsOfClampsDrawnAfterSrgbHaveNoStaleValues) {
  auto buffer = PixelBuffer::make(41, 29, PixelFormat::bgra);
  for (int y = 0; y < 29; ++y) {
    for (int x = 0; x < 41; ++x) {
      uint8_t* p = buffer->row(y) + 4 * x;
      p[0] = 40;
      p[1] = 90;
      p[2] = 200;
      p[3] = 255;
    }
  }
  buffer->setOpaque(true);
  const Picture clamped = Picture::fromBuffer(buffer).clampedToExtent();
  const Pixel colour{200 / 255.0f, 90 / 255.0f, 40 / 255.0f, 1};
  const AffineTransform zoom = AffineTransform::translation(-20, -14)
                                   .then(AffineTransform::scale(1.3, 1.3))
                                   .then(AffineTransform::translation(23.4, 11.7));
  const RectF all(0, 0, 41, 29);
  struct Case {
    const char* name;
    Picture picture;
  };
  const Case cases[] = {
      {"zoom", clamped.transformed(zoom).cropped(all)},
      {"zoom through a mask",
       clamped.transformed(zoom).blendedWithAlphaMask(Picture::color(kWhite), Picture()).cropped(all)},
  };
  for (const Case& c : cases) {
    // Wide enough that its band holds more bytes than the linear band needs.
    Probe srgb(clamped, RectF(-100, 0, 240, 29), PictureRenderer(WorkingSpace::srgb));
    ASSERT_FALSE(srgb.empty());
    Probe linear(c.picture, all, PictureRenderer(WorkingSpace::linear));
    ASSERT_FALSE(linear.empty());
    for (int y = 0; y < 29; ++y) {
      for (int x = 0; x < 41; ++x) {
        ASSERT_TRUE(near(linear.at(x, y), colour, 1.5f / 255)) << c.name << " at " << x << ", " << y;
      }
    }
  }
}

TEST(PictureOperations, TranslationsAndBilinearScaling) {
  const Picture pair = greyPicture({{0.0f, 1.0f}});
  Probe whole(pair.translated(3, 2), RectF(0, 0, 6, 4));
  EXPECT_TRUE(near(whole.at(4, 2), {1, 1, 1, 1}));
  EXPECT_TRUE(near(whole.at(3, 2), {0, 0, 0, 1}));
  EXPECT_TRUE(near(whole.at(5, 2), {0, 0, 0, 0}));

  Probe half(pair.translated(0.5, 0), RectF(0, 0, 3, 1));
  EXPECT_NEAR(half.at(1, 0)[0], 0.5, 2.0 / 255);  // centre 1.5 samples 1.0, between both pixels

  Probe doubled(pair.transformed(AffineTransform::scale(2, 1)), RectF(0, 0, 4, 1));
  EXPECT_NEAR(doubled.at(1, 0)[0], 0.25, 2.0 / 255);
  EXPECT_NEAR(doubled.at(2, 0)[0], 0.75, 2.0 / 255);
  EXPECT_NEAR(doubled.at(2, 0)[3], 1, 2.0 / 255);
}

TEST(PictureOperations, RotationTurnsCounterClockwiseOnThePlane) {
  std::vector<std::vector<float>> rows(2, std::vector<float>(4, 0.0f));
  rows[1][3] = 1.0f;  // plane pixel (3, 0)
  const Picture picture = greyPicture(rows);
  const Picture turned = picture.transformed(AffineTransform::rotation(std::numbers::pi / 2));
  EXPECT_NEAR(turned.extent().minX(), -2, 1e-9);
  EXPECT_NEAR(turned.extent().maxY(), 4, 1e-9);
  Probe probe(turned, RectF(-2, 0, 2, 4));
  EXPECT_TRUE(near(probe.at(-1, 3), {1, 1, 1, 1}, 3.0f / 255));
  EXPECT_TRUE(near(probe.at(-2, 3), {0, 0, 0, 1}, 3.0f / 255));
}

TEST(PictureOperations, LanczosScalingAvoidsTheAliasingOfBilinear) {
  const Picture board = checkerboard(60, 60, 1);
  const AffineTransform third = AffineTransform::scale(1.0 / 3, 1.0 / 3);
  Probe lanczos(board.lanczosScaled(1.0 / 3), RectF(0, 0, 20, 20));
  Probe bilinear(board.transformed(third), RectF(0, 0, 20, 20));
  float lanczosSpread = 0, bilinearSpread = 0;
  for (int y = 3; y < 17; ++y) {
    for (int x = 3; x < 17; ++x) {
      lanczosSpread = std::max(lanczosSpread, std::fabs(lanczos.at(x, y)[0] - 0.5f));
      bilinearSpread = std::max(bilinearSpread, std::fabs(bilinear.at(x, y)[0] - 0.5f));
      EXPECT_NEAR(lanczos.at(x, y)[3], 1, 1.5 / 255);
    }
  }
  EXPECT_LT(lanczosSpread, 0.1f);
  EXPECT_GT(bilinearSpread, 0.4f);

  // Enlarging keeps a flat picture flat, and a step stays between its levels.
  std::vector<std::vector<float>> rows(12, std::vector<float>(24, 0.2f));
  for (auto& row : rows) std::fill(row.begin() + 12, row.end(), 0.8f);
  Probe up(greyPicture(rows).lanczosScaled(4), RectF(0, 0, 96, 48));
  EXPECT_NEAR(up.at(24, 24)[0], 0.2, 1.5 / 255);
  EXPECT_NEAR(up.at(72, 24)[0], 0.8, 1.5 / 255);
  const float edge = up.at(48, 24)[0];
  EXPECT_GT(edge, 0.3f);
  EXPECT_LT(edge, 0.7f);
}

TEST(PictureOperationsCube, ColourCubeLooksUpStraightSrgbColour) {
  // A 2-point cube that swaps red and blue: trilinear lookup is exact for it.
  auto cube = std::make_shared<std::vector<float>>();
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) cube->insert(cube->end(), {float(b), float(g), float(r), 1});
  const std::shared_ptr<const float> data(cube, cube->data());
  const Picture input = block({0.8, 0.4, 0.2, 1}, RectF(0, 0, 1, 1));
  EXPECT_EQ(input.colorCube(data, 31, 2).id(), input.id());  // wrong length: unchanged
  for (const WorkingSpace space : {WorkingSpace::srgb, WorkingSpace::linear}) {
    SCOPED_TRACE(space == WorkingSpace::linear ? "linear" : "sRGB");
    Probe probe(input.colorCube(data, 32, 2), RectF(0, 0, 1, 1), PictureRenderer(space));
    EXPECT_TRUE(near(probe.at(0, 0), {0.2f, 0.4f, 0.8f, 1}, 2.0f / 255));
    Probe half(block({0.8, 0.4, 0.2, 0.5}, RectF(0, 0, 1, 1)).colorCube(data, 32, 2), RectF(0, 0, 1, 1),
               PictureRenderer(space));
    EXPECT_NEAR(half.at(0, 0)[3], 0.5f, 2.0f / 255);  // alpha kept
  }
}

TEST(PictureOperationsCube, AFrameInMemoryIsGradedWithoutBeingWritten) {
  // The grade reads a frame's own bytes and writes only the target, through
  // the exact swapping cube: a row width off the eight-pixel step, opaque
  // rows and a row with see-through pixels (each path of the byte loop), and
  // a frame marked opaque whose alpha bytes hold 0 (as screen grabs leave
  // them), which stays opaque.
  auto cube = std::make_shared<std::vector<float>>();
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) cube->insert(cube->end(), {float(b), float(g), float(r), 1});
  const std::shared_ptr<const float> data(cube, cube->data());
  constexpr int kWidth = 13, kHeight = 3;
  for (const bool markedOpaque : {false, true}) {
    SCOPED_TRACE(markedOpaque ? "marked opaque" : "see-through row");
    auto frame = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
    frame->setOpaque(markedOpaque);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = frame->row(y) + 4 * x;
        const int alpha = markedOpaque ? 255 : y == 1 && x % 4 == 0 ? (x == 0 ? 0 : 128) : 255;
        p[0] = static_cast<uint8_t>((x * 19 + y * 7) % 256 * alpha / 255);  // blue
        p[1] = static_cast<uint8_t>((x * 5 + 60) * alpha / 255);
        p[2] = static_cast<uint8_t>((200 - x * 11) * alpha / 255);  // red
        p[3] = markedOpaque ? 0 : static_cast<uint8_t>(alpha);
      }
    }
    std::vector<uint8_t> before;
    for (int y = 0; y < kHeight; ++y) before.insert(before.end(), frame->row(y), frame->row(y) + 4 * kWidth);
    auto target = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
    ASSERT_TRUE(PictureRenderer().render(Picture::fromBuffer(frame).colorCube(data, 32, 2), *target));
    std::vector<uint8_t> after;
    for (int y = 0; y < kHeight; ++y) after.insert(after.end(), frame->row(y), frame->row(y) + 4 * kWidth);
    EXPECT_EQ(after, before);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        const uint8_t* in = frame->row(y) + 4 * x;
        const uint8_t* out = target->row(y) + 4 * x;
        EXPECT_EQ(out[3], markedOpaque ? 255 : in[3]);
        EXPECT_NEAR(out[0], in[2], 1);  // red and blue swapped
        EXPECT_NEAR(out[1], in[1], 1);
        EXPECT_NEAR(out[2], in[0], 1);
      }
    }
  }
}

}  // namespace
}  // namespace pellavo
