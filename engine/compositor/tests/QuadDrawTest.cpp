/*
 * Draws small quad plans through QuadRenderer::draw into a fresh BGRA target and compares chosen
 * pixels with expected bytes. Small helpers build the targets, solid quads and 4:2:0 pictures, and
 * `at` reads a pixel back. Two tests skip drawing and look at the colour code and the uniform
 * record. The last two draw one plan twice, with and without a tiny motion, and compare the two
 * results over the whole target. Plan coordinates grow upwards while buffer rows count down, so a
 * plan height v lies near row H - v.
 */
#include "platform/picture/BandWorkers.h"
#include "engine/compositor/QuadRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// Row y has its centre at H - y - 0.5 in plan coordinates. Row H - 5 is row 43, with its centre at
// 4.5 above the bottom edge.
constexpr int W = 64, H = 48;

// Widens the bytes to int so that the tests can subtract them without wrapping. It checks neither
// format nor range: the buffer must hold four bytes per pixel and x, y must lie inside it.
std::array<int, 4> at(const PixelBuffer& b, int x, int y) {  // B, G, R, A
  const uint8_t* p = b.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// The fill is deliberately not zero: a pixel that draw leaves alone still reads 77 and can be told
// from one cleared to transparent black.
PixelBufferRef target(uint8_t fill = 77) {
  auto t = PixelBuffer::make(W, H, PixelFormat::bgra);
  for (int y = 0; y < H; ++y) std::fill(t->row(y), t->row(y) + 4 * W, fill);
  return t;
}

// `color` is premultiplied and in R, G, B, A order, while `at` answers in B, G, R, A. So {1, 0, 0,
// 1} reads back as {0, 0, 255, 255}, and half-transparent blue is {0, 0, 0.5, 0.5}, not {0, 0, 1,
// 0.5}.
Quad solid(std::array<float, 4> color, RectF clip) {
  Quad q;
  q.source = Quad::Solid{color};
  q.clip = clip;
  return q;
}

BandWorkers& workers() { return BandWorkers::forThreads(2); }

// An empty plan is a success, not a refusal, and still has to overwrite the target's 77s. Two
// opposite corners stand for the whole area.
TEST(QuadDraw, EmptyPlanClearsToTransparentBlack) {
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw({}, *t, W, H, workers()));
  for (auto [x, y] : {std::pair{0, 0}, {W - 1, H - 1}}) EXPECT_EQ(at(*t, x, y), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(QuadDraw, FourteenQuadsAreDrawnFifteenRefused) {
  QuadPlan plan;
  // Quad i fills column i alone. Its edges lie on pixel borders, so the next column gets a
  // coverage of (i + 1) - (i + 1.5) + 0.5 = 0 and nothing spills over.
  for (int i = 0; i < 14; ++i) plan.quads.push_back(solid({0, 0, 0.5, 0.5}, RectF(i, 0, 1, H)));
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw(plan, *t, W, H, workers()));
  // Column 13 belongs to the fourteenth quad, so this shows that the last one was drawn. 0.5 × 255
  // = 127.5 is stored as 128.
  EXPECT_EQ(at(*t, 13, 10), (std::array<int, 4>{128, 0, 0, 128}));
  plan.quads.push_back(solid({1, 1, 1, 1}, RectF(0, 0, W, H)));
  // A refusal has to come before anything is written, so the new target must keep its fill. The
  // fifteenth quad would have turned it white.
  auto untouched = target();
  EXPECT_FALSE(QuadRenderer::draw(plan, *untouched, W, H, workers()));
  EXPECT_EQ(at(*untouched, 0, 0), (std::array<int, 4>{77, 77, 77, 77}));
}

TEST(QuadDraw, LaterQuadsLieOnTopAndYGrowsUpwards) {
  QuadPlan plan;
  // The second clip spans heights 0 to 10, which are the bottom ten rows, 38 to 47. Over the
  // opaque red, blue gives 0.5, red keeps 1 × (1 - 0.5) = 0.5 and alpha comes to 0.5 + 0.5 = 1.
  plan.quads = {solid({1, 0, 0, 1}, RectF(0, 0, W, H)), solid({0, 0, 0.5, 0.5}, RectF(0, 0, W, 10))};
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw(plan, *t, W, H, workers()));
  EXPECT_EQ(at(*t, 5, H - 1), (std::array<int, 4>{128, 0, 128, 255}));  // bottom row: blue half over red
  EXPECT_EQ(at(*t, 5, 0), (std::array<int, 4>{0, 0, 255, 255}));        // top row: red only
}

TEST(QuadDraw, FractionalClipEdgesCoverPartially) {
  QuadPlan plan;
  // Coverage at an edge is the distance from the pixel centre plus a half, held between 0 and 1.
  // Column 9 gets 10.25 - 9.5 + 0.5 = 1.25, held at 1; column 11 gets -0.75, held at 0; column 10
  // stores 0.25 × 255 = 63.75 as 64.
  plan.quads = {solid({1, 1, 1, 1}, RectF::fromEdges(0, 0, 10.25, H))};
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw(plan, *t, W, H, workers()));
  EXPECT_EQ(at(*t, 9, 5)[3], 255);
  EXPECT_EQ(at(*t, 10, 5)[3], 64);  // centre 10.5: 10.25 − 10.5 + 0.5 = 0.25
  EXPECT_EQ(at(*t, 11, 5)[3], 0);
}

TEST(QuadDraw, ImageEdgeOnTheClipEdgeIsNotSoftenedTwice) {
  auto white = PixelBuffer::make(10, 10, PixelFormat::bgra);
  for (int y = 0; y < 10; ++y) std::fill(white->row(y), white->row(y) + 40, 255);
  Quad q;
  q.source = Quad::Buffer{white};
  q.width = q.height = 10;
  // Image and clip both begin at x = 0.5, the centre of column 0, so each edge alone would cover
  // half of that pixel. Multiplying the two would give 0.25 and an alpha of 64.
  q.place = AffineTransform::translation(0.5, 0);
  q.clip = RectF(0.5, 0, 10, 10);
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw({{q}}, *t, W, H, workers()));
  EXPECT_EQ(at(*t, 0, H - 1)[3], 128);  // half covered once, not a quarter
  EXPECT_EQ(at(*t, 5, H - 5), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(QuadDraw, BufferPixelsArePlacedWithTheirFirstRowAtTheTop) {
  auto picture = PixelBuffer::make(8, 8, PixelFormat::bgra);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = picture->row(y) + 4 * x;
      // Blue encodes the column and green the row, so a pixel read back tells which texel it came
      // from. The largest value is 7 × 10 = 70, well within a byte.
      p[0] = static_cast<uint8_t>(x * 10), p[1] = static_cast<uint8_t>(y * 10), p[2] = 0, p[3] = 255;
    }
  Quad q;
  q.source = Quad::Buffer{picture};
  q.width = q.height = 8;
  // The image stands on height 36 and is 8 tall, so its top is at height 44, which is row 48 - 44
  // = 4.
  q.place = AffineTransform::translation(4, H - 12);  // top-left at pixel (4, 4)
  q.clip = RectF(0, 0, W, H);
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw({{q}}, *t, W, H, workers()));
  EXPECT_EQ(at(*t, 4, 4), (std::array<int, 4>{0, 0, 0, 255}));
  EXPECT_EQ(at(*t, 11, 4), (std::array<int, 4>{70, 0, 0, 255}));
  EXPECT_EQ(at(*t, 4, 11), (std::array<int, 4>{0, 70, 0, 255}));
  // Twice the size: sampled bilinearly, with soft outer edges.
  q.place = AffineTransform::scale(2, 2).then(AffineTransform::translation(4, H - 20));
  auto big = target();
  ASSERT_TRUE(QuadRenderer::draw({{q}}, *big, W, H, workers()));
  const auto inside = at(*big, 10, 10);  // source point (3.25, 3.25) from the top left: between texels 2 and 3
  // Texel centres lie at halves, so 3.25 is 0.75 of the way from texel 2 to texel 3: 0.25 × 20 +
  // 0.75 × 30 = 27.5. The tolerance lets the result round to either 27 or 28.
  EXPECT_NEAR(inside[0], 27.5, 0.6);
  EXPECT_NEAR(inside[1], 27.5, 0.6);
  EXPECT_EQ(inside[3], 255);
  // Edge softness is measured in image units, not target pixels. The pixel centre is 0.5 target
  // pixels inside the edge, which at twice the size is 0.25 image units, so coverage is 0.25 + 0.5
  // = 0.75 per axis and 0.5625 × 255 is about 143.
  EXPECT_EQ(at(*big, 4, 4)[3], 143);  // the image edge covers 0.75 × 0.75 of the corner pixel
}

TEST(QuadDraw, RoundedMaskWithBorder) {
  Quad q = solid({1, 0, 0, 1}, RectF(0, 0, W, H));
  // The box spans x from 10 to 50 and heights from 10 to 38. The arc of its lower left corner has
  // its centre at (18, 18); the pixel centre (10.5, 10.5) is about 10.6 away from it, beyond the
  // radius of 8, so that pixel stays empty although it is inside the rectangle.
  q.mask = RectF(10, 10, 40, 28);
  q.radius = 8;
  q.border = 3;
  q.borderColor = {1, 1, 1, 1};
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw({{q}}, *t, W, H, workers()));
  EXPECT_EQ(at(*t, 30, H - 24), (std::array<int, 4>{0, 0, 255, 255}));    // inside: red
  EXPECT_EQ(at(*t, 30, H - 11), (std::array<int, 4>{255, 255, 255, 255}));  // 1.5 px inside the edge: border
  EXPECT_EQ(at(*t, 30, H - 9)[3], 0);                                       // outside the box
  EXPECT_EQ(at(*t, 10, H - 11)[3], 0);                                      // cut off by the rounded corner
  // A border of 0.05 or less is none.
  q.border = 0.05;
  auto plain = target();
  ASSERT_TRUE(QuadRenderer::draw({{q}}, *plain, W, H, workers()));
  EXPECT_EQ(at(*plain, 30, H - 11), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST(QuadDraw, MotionMovesTheQuadAndItsBoundsRejectEverythingElse) {
  Quad q = solid({0, 1, 0, 1}, RectF(0, 0, 10, 10));
  // The motion carries the clip along: the square now covers x from 30 to 40. Column 5, inside the
  // clip before the motion, must be empty, and so must row H - 15, whose centre is at height 14.5,
  // above the square.
  q.motion = AffineTransform::translation(30, 0);
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw({{q}}, *t, W, H, workers()));
  EXPECT_EQ(at(*t, 35, H - 5), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(at(*t, 5, H - 5)[3], 0);
  EXPECT_EQ(at(*t, 35, H - 15)[3], 0);
}

// Builds a 16 × 16 picture of one flat colour. Primaries and transfer are tagged as 709 whatever
// the matrix, so that only matrix and range differ between cases. Rows are stepped by bytesPerRow,
// which may be larger than the 16 bytes filled.
PixelBufferRef yuv(PixelFormat format, ColorMatrix matrix, uint8_t y, uint8_t cb, uint8_t cr) {
  auto b = PixelBuffer::make(16, 16, format, ColorTags{matrix, ColorPrimaries::bt709, ColorTransfer::bt709});
  for (int r = 0; r < b->planeHeight(0); ++r) std::fill(b->plane(0) + r * b->bytesPerRow(0), b->plane(0) + r * b->bytesPerRow(0) + 16, y);
  for (int r = 0; r < b->planeHeight(1); ++r) {
    uint8_t* c = b->plane(1) + r * b->bytesPerRow(1);
    // Chroma is stored as interleaved cb, cr pairs, one for two columns, so 8 pairs fill the row
    // of a picture 16 wide.
    for (int i = 0; i < 8; ++i) c[2 * i] = cb, c[2 * i + 1] = cr;
  }
  return b;
}

// Chroma of 128 is neutral, so the matrix must not tint the result and B, G and R come out equal.
// Video range runs from 16 to 235, full range from 0 to 255. The gamma step does not disturb the
// ends, since it maps 0 to 0 and 1 to 1.
TEST(QuadDraw, YuvWhiteAndBlackInEveryMatrixAndRange) {
  struct Case {
    const char* name;
    PixelFormat format;
    ColorMatrix matrix;
    uint8_t y;
    int expected;
  };
  for (const Case& c : {Case{"709 full white", PixelFormat::nv12Full, ColorMatrix::bt709, 255, 255},
                        Case{"709 full black", PixelFormat::nv12Full, ColorMatrix::bt709, 0, 0},
                        Case{"709 video white", PixelFormat::nv12Video, ColorMatrix::bt709, 235, 255},
                        Case{"709 video black", PixelFormat::nv12Video, ColorMatrix::bt709, 16, 0},
                        Case{"601 full white", PixelFormat::nv12Full, ColorMatrix::bt601, 255, 255},
                        Case{"601 full black", PixelFormat::nv12Full, ColorMatrix::bt601, 0, 0},
                        Case{"601 video white", PixelFormat::nv12Video, ColorMatrix::bt601, 235, 255},
                        Case{"601 video black", PixelFormat::nv12Video, ColorMatrix::bt601, 16, 0}}) {
    SCOPED_TRACE(c.name);
    Quad q;
    q.source = Quad::Buffer{yuv(c.format, c.matrix, c.y, 128, 128)};
    q.width = q.height = 16;
    q.clip = RectF(0, 0, 16, 16);
    auto t = target();
    ASSERT_TRUE(QuadRenderer::draw({{q}}, *t, W, H, workers()));
    const int e = c.expected;
    EXPECT_EQ(at(*t, 8, H - 8), (std::array<int, 4>{e, e, e, 255}));
  }
}

TEST(QuadDraw, YuvMidGreyGoesThroughTheGammaStep) {
  Quad q;
  q.source = Quad::Buffer{yuv(PixelFormat::nv12Full, ColorMatrix::bt709, 128, 128, 128)};
  q.width = q.height = 16;
  q.clip = RectF(0, 0, 16, 16);
  auto t = target();
  ASSERT_TRUE(QuadRenderer::draw({{q}}, *t, W, H, workers()));
  // 128/255 → linear by power 1.961 → sRGB encoded.
  const double lin = std::pow(128.0 / 255, 1.961);
  // This is the power branch of the sRGB curve, valid here because lin is about 0.259, far above
  // the short linear piece near black. The result is about 139, so the tolerance of 1 clearly
  // tells it from an unconverted 128.
  const double srgb = 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
  EXPECT_NEAR(at(*t, 8, H - 8)[1], srgb * 255, 1.0);
}

// Three separate reasons to refuse: a target that is not BGRA, a target narrower than the width
// asked for, and a quad whose motion flattens x to nothing, so that no way leads back from a pixel
// to the quad.
TEST(QuadDraw, RefusedTargets) {
  QuadPlan plan{{solid({1, 1, 1, 1}, RectF(0, 0, W, H))}};
  auto nv12 = PixelBuffer::make(W, H, PixelFormat::nv12Full);
  EXPECT_FALSE(QuadRenderer::draw(plan, *nv12, W, H, workers()));
  auto small = PixelBuffer::make(W / 2, H, PixelFormat::bgra);
  EXPECT_FALSE(QuadRenderer::draw(plan, *small, W, H, workers()));
  Quad flat = solid({1, 1, 1, 1}, RectF(0, 0, W, H));
  flat.motion = AffineTransform::scale(0, 1);  // cannot be inverted
  auto t = target();
  EXPECT_FALSE(QuadRenderer::draw({{flat}}, *t, W, H, workers()));
}

TEST(QuadUniforms, ColourCodesFollowTheTags) {
  struct Case {
    const char* name;
    PixelFormat format;
    ColorTags tags;
    std::optional<int> code;
  };
  const ColorTags t709{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709};
  // Primaries are left unspecified on purpose: that still yields a code, whereas the 2020
  // primaries below yield none. An unspecified transfer, unlike unspecified primaries, is refused
  // too.
  const ColorTags t601{ColorMatrix::bt601, ColorPrimaries::unspecified, ColorTransfer::bt709};
  // In the four accepted cases full range adds 1 and the 601 matrix adds 2, so 601 full is 3. The
  // rest must give no code at all rather than fall back to a near one.
  for (const Case& c : {Case{"709 video", PixelFormat::nv12Video, t709, 0}, Case{"709 full", PixelFormat::nv12Full, t709, 1},
                        Case{"601 video", PixelFormat::nv12Video, t601, 2}, Case{"601 full", PixelFormat::nv12Full, t601, 3},
                        Case{"no transfer", PixelFormat::nv12Video, {ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::unspecified}, std::nullopt},
                        Case{"HLG", PixelFormat::nv12Video, {ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::hlg}, std::nullopt},
                        Case{"2020 primaries", PixelFormat::nv12Video, {ColorMatrix::bt709, ColorPrimaries::bt2020, ColorTransfer::bt709}, std::nullopt},
                        Case{"BGRA", PixelFormat::bgra, {}, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    auto b = PixelBuffer::make(4, 4, c.format, c.tags);
    EXPECT_EQ(QuadRenderer::colorCode(*b), c.code);
  }
}

TEST(QuadUniforms, RecordLanes) {
  Quad q = solid({0.1f, 0.2f, 0.3f, 0.4f}, RectF(0, 0, 50, 100));
  const auto u = QuadRenderer::uniforms(q, 1080);
  ASSERT_TRUE(u);
  // The bounds are in rows counted from the top and one pixel wider than the clip on each side.
  // Heights 0 to 100 in a target 1080 high become 980 to 1080, then 979 to 1081.
  EXPECT_EQ(u->bounds, (QuadRenderer::Uniforms::V{-1, 979, 51, 1081}));
  EXPECT_EQ(u->flags[3], 0);
  EXPECT_EQ(u->motion0, (QuadRenderer::Uniforms::V{1, 0, 0, 1}));
  EXPECT_EQ(u->params[3], 0);
  EXPECT_EQ(u->color, (QuadRenderer::Uniforms::V{0.1f, 0.2f, 0.3f, 0.4f}));
  q.motion = AffineTransform::translation(10, 0);
  q.mask = RectF(0, 0, 20, 10);
  const auto moved = QuadRenderer::uniforms(q, 1080);
  EXPECT_EQ(moved->flags[2], 1);
  EXPECT_EQ(moved->flags[3], 1);
  // The 20 × 10 mask is stored as centre and half size, which are the same numbers here. The
  // motion of 10 does not shift it: the mask stays in the quad's own coordinates.
  EXPECT_EQ(moved->mask, (QuadRenderer::Uniforms::V{10, 5, 10, 5}));
  // The record holds the inverse motion, which leads from a pixel back to the quad, hence -10. The
  // bounds go the other way, with the quad: 0 + 10 - 1 = 9.
  EXPECT_EQ(moved->motion1[0], -10);
  EXPECT_EQ(moved->bounds[0], 9);
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// The straight loops for axis-aligned quads must give what the per-pixel
// path gives: the same plan drawn with a motion that is not quite the
// identity takes the per-pixel path everywhere.
TEST(QuadDraw, StraightLoopsMatchThePerPixelPath) {
  auto picture = PixelBuffer::make(20, 12, PixelFormat::bgra);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = picture->row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(x * 12), p[1] = static_cast<uint8_t>(y * 20), p[2] = 90, p[3] = 255;
    }
  auto video = yuv(PixelFormat::nv12Video, ColorMatrix::bt709, 100, 90, 170);
  QuadPlan plan;
  plan.quads.push_back(solid({0.2f, 0.3f, 0.4f, 1}, RectF(0, 0, W, H)));
  Quad exact;
  exact.source = Quad::Buffer{picture};
  exact.width = 20, exact.height = 12;
  // At its own size and on whole pixels, pixel centres meet texel centres: column 3 has its centre
  // at 3.5, which is 0.5 in the image, the centre of texel 0. No blending between texels is
  // needed.
  exact.place = AffineTransform::translation(3, 5);
  exact.clip = RectF(2.5, 4, 30, 20);
  exact.opacity = 0.8f;
  plan.quads.push_back(exact);
  Quad scaled = exact;
  // `scaled` keeps the opacity of 0.8 from `exact`. The odd scale and offset make the texel
  // weights change from pixel to pixel, and the mask lies wholly inside the image, so its rounded
  // edge shapes the result, not the image's own.
  scaled.place = AffineTransform::scale(1.7, 1.7).then(AffineTransform::translation(25.3, 14.6));
  scaled.clip = RectF(0, 0, W, H);
  scaled.mask = RectF(26, 15, 30, 18);
  scaled.radius = 5;
  scaled.border = 2;
  scaled.borderColor = {0.5f, 0.5f, 0, 0.5f};
  plan.quads.push_back(scaled);
  Quad yuvQuad;
  yuvQuad.source = Quad::Buffer{video};
  yuvQuad.width = yuvQuad.height = 16;
  yuvQuad.place = AffineTransform::scale(1.5, 1.25).then(AffineTransform::translation(40, 2));
  yuvQuad.clip = RectF(0, 0, W, H);
  plan.quads.push_back(yuvQuad);
  plan.quads.push_back(solid({0, 0, 0.3f, 0.3f}, RectF::fromEdges(10.3, 7.7, 50.2, 30.4)));

  QuadPlan nudged = plan;
  // A millionth of a pixel is enough to leave the identity but too little to show: where green
  // climbs 20 levels per row it changes a value by about 0.00002.
  for (Quad& q : nudged.quads) q.motion = AffineTransform::translation(0, 1e-6);
  auto fast = target(), slow = target();
  ASSERT_TRUE(QuadRenderer::draw(plan, *fast, W, H, BandWorkers::forThreads(2)));
  ASSERT_TRUE(QuadRenderer::draw(nudged, *slow, W, H, BandWorkers::forThreads(2)));
  int worst = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(at(*fast, x, y)[c] - at(*slow, x, y)[c]));
  // One level is allowed because the two paths may round the same value to different sides.
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// The same rule case by case, on an odd-sized target: every mask shape the
// straight span must stay clear of (corners larger and smaller than the
// border, square corners with a border, no border), fractional clips,
// half-transparent quads, pictures scaled down and up, and 4:2:0 pictures in
// each matrix and range.
TEST(QuadDraw, StraightLoopsMatchThePerPixelPathCaseByCase) {
  constexpr int w = 61, h = 37;
  auto picture = PixelBuffer::make(23, 13, PixelFormat::bgra);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 23; ++x) {
      uint8_t* p = picture->row(y) + 4 * x;
      const int a = (x * 37 + y * 11) % 256;
      // Alpha varies over the whole picture, and the colours are derived from it so that none
      // exceeds it, as premultiplied pixels require. At x = 22, y = 0 alpha is 814 % 256 = 46,
      // blue 46 × 22 / 23 = 44 and red 23.
      p[3] = static_cast<uint8_t>(a), p[0] = static_cast<uint8_t>(a * x / 23), p[1] = static_cast<uint8_t>(a * y / 13);
      p[2] = static_cast<uint8_t>(a / 2);
    }
  auto pictureQuad = [&](double scale, RectF clip) {
    Quad q;
    q.source = Quad::Buffer{picture};
    q.width = 23, q.height = 13;
    q.place = AffineTransform::scale(scale, scale).then(AffineTransform::translation(3.3, 2.6));
    q.clip = clip;
    return q;
  };
  auto masked = [&](double radius, double border) {
    Quad q = pictureQuad(2.2, RectF(0, 0, w, h));
    q.mask = RectF(4.4, 3.1, 45.2, 26.3);
    q.radius = radius;
    q.border = border;
    q.borderColor = {0.2f, 0.6f, 0.2f, 0.8f};
    return q;
  };
  auto video = [&](PixelFormat format, ColorMatrix matrix) {
    auto b = PixelBuffer::make(18, 10, format, ColorTags{matrix, ColorPrimaries::bt709, ColorTransfer::bt709});
    // Luma stays within 16 to 235, so the same bytes are valid in video and in full range. Both
    // planes change from sample to sample, so a shifted or wrongly weighted sample shows up.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 18; ++x) b->plane(0)[y * b->bytesPerRow(0) + x] = static_cast<uint8_t>(16 + (x * 13 + y * 7) % 220);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 18; ++x) b->plane(1)[y * b->bytesPerRow(1) + x] = static_cast<uint8_t>(60 + (x * 29 + y * 17) % 140);
    Quad q;
    q.source = Quad::Buffer{b};
    q.width = 18, q.height = 10;
    q.place = AffineTransform::scale(2.7, 2.3).then(AffineTransform::translation(5.2, 4.9));
    q.clip = RectF::fromEdges(2.5, 1.25, 58.7, 35.5);
    q.opacity = 0.9f;
    return q;
  };
  // Opaque pictures over most of a row hide what lies below them there.
  auto opaque = PixelBuffer::make(41, 23, PixelFormat::bgra);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 41; ++x) {
      uint8_t* p = opaque->row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(x * 6), p[1] = static_cast<uint8_t>(y * 11), p[2] = 200, p[3] = 255;
    }
  // The flag is a promise about the pixels, and it holds here because the loop above writes alpha
  // 255 throughout.
  opaque->setOpaque(true);
  auto opaqueQuad = [&](AffineTransform place) {
    Quad q;
    q.source = Quad::Buffer{opaque};
    q.width = 41, q.height = 23;
    q.place = place;
    q.clip = RectF(0, 0, w, h);
    return q;
  };
  Quad faded = pictureQuad(1.6, RectF::fromEdges(1.75, 2.2, 40.4, 30.9));
  Quad fadedMasked = masked(7, 2);
  fadedMasked.opacity = 0.6f;
  Quad roundedSolid = solid({0.1f, 0.5f, 0.3f, 0.7f}, RectF::fromEdges(3.5, 2.25, 57.6, 34.1));
  roundedSolid.mask = RectF(5.2, 4.1, 49.3, 27.7);
  roundedSolid.radius = 6;
  roundedSolid.border = 1.5;
  roundedSolid.borderColor = {0.9f, 0.9f, 0.9f, 0.9f};
  // In the float loops opacity is applied after mask and border, so it fades the border as well:
  // its alpha of 0.9 becomes 0.9 × 0.8 = 0.72.
  roundedSolid.opacity = 0.8f;
  faded.opacity = 0.45f;
  struct Case {
    const char* name;
    Quad quad;
  };
  const Case cases[] = {
      {"scaled up, fractional clip", pictureQuad(2.4, RectF::fromEdges(6.3, 4.7, 50.1, 33.2))},
      {"scaled down", pictureQuad(0.7, RectF(0, 0, w, h))},
      {"half transparent", faded},
      {"opaque, scaled", opaqueQuad(AffineTransform::scale(1.4, 1.3).then(AffineTransform::translation(2.6, 3.1)))},
      {"opaque, own size", opaqueQuad(AffineTransform::translation(9, 6))},
      {"corners larger than the border", masked(9, 2.5)},
      {"corners smaller than the border", masked(1.5, 4)},
      {"square corners with a border", masked(0, 3)},
      {"large corners, no border", masked(13, 0)},
      {"masked and half transparent", fadedMasked},
      {"rounded solid with a border, faded", roundedSolid},
      {"709 video", video(PixelFormat::nv12Video, ColorMatrix::bt709)},
      {"709 full", video(PixelFormat::nv12Full, ColorMatrix::bt709)},
      {"601 video", video(PixelFormat::nv12Video, ColorMatrix::bt601)},
      {"601 full", video(PixelFormat::nv12Full, ColorMatrix::bt601)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuadPlan plan;
    // The opaque base reaches every pixel of the target. It gives the opaque pictures something to
    // hide and shows through wherever the tested quad covers a pixel only in part.
    plan.quads = {solid({0.3f, 0.1f, 0.2f, 1}, RectF(0, 0, w, h)), c.quad};
    QuadPlan nudged = plan;
    for (Quad& q : nudged.quads) q.motion = AffineTransform::translation(0, 1e-6);
    auto fast = PixelBuffer::make(w, h, PixelFormat::bgra), slow = PixelBuffer::make(w, h, PixelFormat::bgra);
    ASSERT_TRUE(QuadRenderer::draw(plan, *fast, w, h, workers()));
    ASSERT_TRUE(QuadRenderer::draw(nudged, *slow, w, h, workers()));
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k) {
          const int d = std::abs(at(*fast, x, y)[k] - at(*slow, x, y)[k]);
          // The strict comparison keeps the first pixel with the largest difference, and its
          // position goes into the failure message.
          if (d > worst) worst = d, wx = x, wy = y;
        }
    EXPECT_LE(worst, 1) << "at " << wx << ", " << wy;
  }
}

}  // namespace
}  // namespace pellavo
