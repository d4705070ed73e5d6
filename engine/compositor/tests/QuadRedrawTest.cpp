// A target that holds the picture of a plan gets the next plan's picture by
// drawing only what the quads whose pixels changed decide: byte for byte the
// picture a whole draw makes, with everything else left as it was.

#include "platform/picture/BandWorkers.h"
#include "engine/compositor/QuadRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace pellavo {
namespace {

// The frame size of all the tests here. samePixels reads exactly this many rows and columns, so
// both of its buffers must be at least this large.
constexpr int W = 96, H = 54;

BandWorkers& workers() { return BandWorkers::forThreads(2); }

// A picture whose every pixel differs from its neighbours and from the
// picture of another `seed`.
PixelBufferRef picture(int w, int h, int seed, bool opaque = true) {
  auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b->row(y) + 4 * x;
      // Translucent alpha runs from 120 to 219. Taking each colour modulo a + 1 keeps it at or
      // below alpha, so the pixels are valid premultiplied ones.
      const uint8_t a = opaque ? 255 : static_cast<uint8_t>(120 + (x + y) % 100);
      p[3] = a;
      p[0] = static_cast<uint8_t>((x * 7 + seed * 31) % (a + 1));
      p[1] = static_cast<uint8_t>((y * 11 + seed * 17) % (a + 1));
      p[2] = static_cast<uint8_t>((x * y + seed * 53) % (a + 1));
    }
  b->setOpaque(opaque);
  return b;
}

// Luma stays within 16 to 234 and chroma within 60 to 179, inside the studio range. Chroma has
// half as many rows as luma, 9 for 18, so each loop asks its plane for the height.
PixelBufferRef video(int seed) {
  auto b = PixelBuffer::make(32, 18, PixelFormat::nv12Video,
                             ColorTags{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709});
  for (int r = 0; r < b->planeHeight(0); ++r)
    for (int x = 0; x < 32; ++x) b->plane(0)[r * b->bytesPerRow(0) + x] = static_cast<uint8_t>(16 + (x * 5 + r * 3 + seed * 40) % 219);
  for (int r = 0; r < b->planeHeight(1); ++r)
    for (int x = 0; x < 32; ++x) b->plane(1)[r * b->bytesPerRow(1) + x] = static_cast<uint8_t>(60 + (x * 9 + seed * 23) % 120);
  return b;
}

// The clip is exactly the rectangle the scaled picture covers, so a fractional position gives
// fractional edges: 40×24 at 0.9 from (6.3, 20.2) ends at (42.3, 41.8).
Quad bufferQuad(PixelBufferRef b, double scale, double x, double y) {
  Quad q;
  q.width = b->width();
  q.height = b->height();
  q.source = Quad::Buffer{std::move(b)};
  q.place = AffineTransform::scale(scale, scale).then(AffineTransform::translation(x, y));
  q.clip = RectF(x, y, q.width * scale, q.height * scale);
  return q;
}

Quad textureQuad(QuadTextureRef t, double x, double y) {
  Quad q;
  q.width = t->width();
  q.height = t->height();
  q.source = Quad::Resident{std::move(t)};
  q.place = AffineTransform::translation(x, y);
  q.clip = RectF(x, y, q.width, q.height);
  return q;
}

// A scene as the studio's look: a background texture at its own size, a
// scaled picture with rounded corners, a scaled 4:2:0 video, a label over
// part of the picture and a half-transparent band across everything.
struct Scene {
  // Made once for each Scene and shared by all its plans, so these quads compare as unchanged. The
  // pattern and the video are new buffers at every call of plan(), and a new buffer counts as a
  // change even with equal pixels.
  QuadTextureRef background = QuadTexture::make(picture(W, H, 1));
  QuadTextureRef label = QuadTexture::make(picture(30, 12, 2, false));
  // The order of the quads fixes their bits in the change masks: background 0, pattern 1, video 2,
  // label 3, band 4.
  QuadPlan plan(int patternSeed, int videoSeed) const {
    QuadPlan p;
    p.quads.push_back(textureQuad(background, 0, 0));
    Quad pattern = bufferQuad(picture(40, 24, patternSeed), 0.9, 6.3, 20.2);
    pattern.mask = pattern.clip;
    pattern.radius = 5;
    p.quads.push_back(pattern);
    p.quads.push_back(bufferQuad(video(videoSeed), 1.3, 52.4, 24.6));
    p.quads.push_back(textureQuad(label, 20, 14));
    Quad band;
    band.source = Quad::Solid{{0, 0, 0.25f, 0.4f}};
    // The band crosses both the pattern and the video, and its edges fall inside pixel rows.
    // Drawing either picture again therefore means blending the band over it again.
    band.clip = RectF::fromEdges(0, 30.5, W, 35.7);
    p.quads.push_back(band);
    return p;
  }
};

bool samePixels(const PixelBuffer& a, const PixelBuffer& b, int* differing) {
  int n = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 4 * W; ++x) n += a.row(y)[x] != b.row(y)[x];
  *differing = n;
  return n == 0;
}

TEST(QuadRedraw, DrawingWhatChangedQuadsDecideGivesTheWholeDrawsPicture) {
  struct Case {
    const char* name;
    int pattern, video;  // the next frame's pictures (the held frame's are 1 and 1)
    // Bit i stands for quad i of the plan, so 0b00110 is the pattern and the video.
    uint32_t changed;
  };
  const Case cases[] = {
      {"the picture under the label", 2, 1, 0b00010},
      {"the video", 1, 2, 0b00100},
      {"both", 3, 4, 0b00110},
      {"nothing", 1, 1, 0},
  };
  const Scene scene;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The held frame's pictures are made once, as a source keeps its checkout.
    const QuadPlan held = scene.plan(1, 1);
    // A copy shares its buffers with the held plan. Calling scene.plan() again would make new ones
    // and mark quads 1 and 2 as changed in every case.
    QuadPlan next = held;
    if (c.pattern != 1) std::get<Quad::Buffer>(next.quads[1].source).buffer = picture(40, 24, c.pattern);
    if (c.video != 1) std::get<Quad::Buffer>(next.quads[2].source).buffer = video(c.video);
    const auto changed =
        QuadRenderer::changedQuads(QuadRenderer::imprint(held, W, H), QuadRenderer::imprint(next, W, H));
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, c.changed);

    auto kept = PixelBuffer::make(W, H, PixelFormat::bgra);
    ASSERT_TRUE(QuadRenderer::draw(held, *kept, W, H, workers()));
    // A pixel no changed quad reaches, marked: only a skipped pixel keeps the mark.
    const std::vector<RectF> area = QuadRenderer::changedArea(next, *changed, W, H);
    // Plans measure y upwards and rows count down. The video reaches up to 24.6 + 23.4 = 48, which
    // is row 54 - 48 = 6, so row 2 lies above it. The loop below confirms that no changed area
    // holds this pixel's centre.
    const int mx = 90, my = 2;
    for (const RectF& r : area) ASSERT_FALSE(r.contains(PointF{mx + 0.5, my + 0.5}));
    uint8_t* mark = kept->row(my) + 4 * mx;
    const uint8_t original[4] = {mark[0], mark[1], mark[2], mark[3]};
    // Blue in the background at column 90 is (90 * 7 + 31) % 256 = 149, so a pixel drawn again
    // cannot be mistaken for the marked one.
    std::memset(mark, 0x5A, 4);

    QuadRenderer::Job job{&next, kept.get(), W, H};
    // A mask of 0 is a request too: in the case "nothing" the job must still report itself drawn
    // and leave the held picture as it was.
    job.changedOnly = *changed;
    QuadRenderer::drawAll({&job, 1}, workers());
    ASSERT_TRUE(job.drawn);
    EXPECT_EQ(mark[0], 0x5A) << "a pixel no changed quad decides is left as it is";
    // Puts the true bytes back, so that the comparison with the whole draw covers this pixel like
    // the rest.
    std::memcpy(mark, original, 4);

    auto whole = PixelBuffer::make(W, H, PixelFormat::bgra);
    ASSERT_TRUE(QuadRenderer::draw(next, *whole, W, H, workers()));
    int differing = 0;
    EXPECT_TRUE(samePixels(*kept, *whole, &differing)) << differing << " bytes differ";
  }
}

TEST(QuadRedraw, WhatCountsAsAChange) {
  struct Case {
    const char* name;
    std::function<void(QuadPlan&, int&, int&)> change;
    std::optional<uint32_t> changed;  // none: drawn whole
  };
  const Scene scene;
  const Case cases[] = {
      {"nothing", [](QuadPlan&, int&, int&) {}, 0u},
      {"a new checkout of a source, same pixels",
       [](QuadPlan& p, int&, int&) { std::get<Quad::Buffer>(p.quads[1].source).buffer = picture(40, 24, 1); },
       0b10u},
      {"another texture",
       [&](QuadPlan& p, int&, int&) {
         // The new texture has the same pixels as the label, yet it must set bit 3: a texture is
         // compared by which one it is, not by what it shows.
         std::get<Quad::Resident>(p.quads[3].source).texture = QuadTexture::make(picture(30, 12, 2, false));
       },
       0b1000u},
      {"a source of no picture", [](QuadPlan& p, int&, int&) { std::get<Quad::Buffer>(p.quads[2].source).buffer = nullptr; },
       0b100u},
      {"a solid's colour", [](QuadPlan& p, int&, int&) { std::get<Quad::Solid>(p.quads[4].source).color[3] = 0.5f; },
       std::nullopt},
      {"a quad moved", [](QuadPlan& p, int&, int&) { p.quads[2].motion = AffineTransform::translation(1, 0); },
       std::nullopt},
      {"a quad fading", [](QuadPlan& p, int&, int&) { p.quads[1].opacity = 0.9f; }, std::nullopt},
      {"a corner", [](QuadPlan& p, int&, int&) { p.quads[1].radius = 6; }, std::nullopt},
      {"a quad more", [](QuadPlan& p, int&, int&) { p.quads.push_back(p.quads[4]); }, std::nullopt},
      {"a quad fewer", [](QuadPlan& p, int&, int&) { p.quads.pop_back(); }, std::nullopt},
      {"another size", [](QuadPlan&, int& w, int&) { w += 2; }, std::nullopt},
  };
  const QuadPlan held = scene.plan(1, 1);
  const QuadRenderer::Imprint before = QuadRenderer::imprint(held, W, H);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case alters its own copy, and w and h start afresh, so no change carries over to the
    // next case.
    QuadPlan next = held;
    int w = W, h = H;
    c.change(next, w, h);
    // Compares optionals, so 0 and none stay apart: 0 means nothing has to be drawn, none means
    // that a mask cannot describe the change.
    EXPECT_EQ(QuadRenderer::changedQuads(before, QuadRenderer::imprint(next, w, h)), c.changed);
  }
}

TEST(QuadRedraw, TheChangedAreaIsWhereTheChangedQuadsReach) {
  const Scene scene;
  const QuadPlan plan = scene.plan(1, 1);
  // The video: 32 × 18 at 1.3 from (52.4, 24.6), y up; frame rows top down.
  const std::vector<RectF> area = QuadRenderer::changedArea(plan, 0b100, W, H);
  // Stops here unless there is exactly one rectangle, since the lines below read area[0].
  ASSERT_EQ(area.size(), 1u);
  EXPECT_LE(area[0].minX(), 52.4);
  EXPECT_GE(area[0].maxX(), 52.4 + 41.6);
  // In rows the video spans 54 - 48 = 6 to 54 - 24.6 = 29.4. The area may be larger than the quad,
  // for instance by whole pixels, but never smaller, and its right edge must stay within the
  // frame.
  EXPECT_LE(area[0].minY(), H - (24.6 + 23.4));
  EXPECT_GE(area[0].maxY(), H - 24.6);
  EXPECT_LE(area[0].maxX(), W);
  EXPECT_TRUE(QuadRenderer::changedArea(plan, 0, W, H).empty());
  // A quad moved off the frame changes none of it.
  QuadPlan away = plan;
  // The quad's bit is still set, but a shift of 500 takes it past the right edge of a frame 96
  // wide, so no rectangle is left.
  away.quads[2].motion = AffineTransform::translation(500, 0);
  EXPECT_TRUE(QuadRenderer::changedArea(away, 0b100, W, H).empty());
}

// A 4:2:0 picture that tells where it differs from the one drawn before is
// drawn again only around those places: the picture is still the whole
// draw's, and a pixel of the video far from any change keeps its bytes.
TEST(QuadRedraw, AVideoThatTellsWhereItChangedIsDrawnAgainOnlyThere) {
  constexpr int kVideoW = 64, kVideoH = 36;
  // Copies both planes into a new buffer. An interleaved chroma row is as many bytes wide as a
  // luma row, so kVideoW serves for both.
  const auto videoOf = [](const PixelBuffer& from) {
    auto b = PixelBuffer::make(kVideoW, kVideoH, PixelFormat::nv12Video,
                               ColorTags{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709});
    for (int p = 0; p < 2; ++p)
      for (int r = 0; r < b->planeHeight(p); ++r)
        std::memcpy(b->plane(p) + r * b->bytesPerRow(p), from.plane(p) + r * from.bytesPerRow(p), kVideoW);
    return b;
  };
  auto first = PixelBuffer::make(kVideoW, kVideoH, PixelFormat::nv12Video,
                                 ColorTags{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709});
  for (int p = 0; p < 2; ++p)
    for (int r = 0; r < first->planeHeight(p); ++r)
      for (int x = 0; x < kVideoW; ++x)
        first->plane(p)[r * first->bytesPerRow(p) + x] = static_cast<uint8_t>(p == 0 ? 16 + (x * 7 + r * 5) % 219
                                                                                     : 70 + (x * 11 + r * 3) % 110);
  struct Case {
    const char* name;
    int plane, x, y;  // the byte changed (chroma: its byte column and row)
    bool known;       // the record names the picture drawn before
    bool keepsMark;
  };
  const Case cases[] = {
      {"a luma byte in the middle", 0, 30, 17, true, true},
      {"a chroma byte, which reaches twice as far", 1, 31, 9, true, true},
      {"a luma byte at the corner", 0, 0, 0, true, true},
      {"a chroma byte at the far corner", 1, kVideoW - 1, kVideoH / 2 - 1, true, true},
      {"a record of another picture", 0, 30, 17, false, false},
  };
  QuadTextureRef background = QuadTexture::make(picture(W, H, 1));
  QuadTextureRef label = QuadTexture::make(picture(20, 8, 2, false));
  // The background and label are shared by all plans, so the video, bit 1, is the one quad that
  // can differ. At 1.1 it covers columns 10.3 to 80.7 and rows 7.8 to 47.4.
  const auto planOf = [&](PixelBufferRef v) {
    QuadPlan p;
    p.quads.push_back(textureQuad(background, 0, 0));
    Quad q = bufferQuad(std::move(v), 1.1, 10.3, 6.6);
    q.mask = q.clip;
    q.radius = 4;
    p.quads.push_back(q);
    p.quads.push_back(textureQuad(label, 30, 20));
    return p;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QuadPlan held = planOf(first);
    PixelBufferRef next = videoOf(*first);
    // Flipping bits changes the byte whatever its value was, so at least one tile is sure to
    // differ.
    next->plane(c.plane)[c.y * next->bytesPerRow(c.plane) + c.x] ^= 0x3C;
    const auto flags = changedTiles(*first, *next, 8);
    ASSERT_TRUE(flags);
    auto changes = std::make_shared<TileChanges>();
    changes->tile = 8;
    changes->columns = kVideoW / 8;
    // Rounded up, because 36 rows make four and a half tiles: (36 + 7) / 8 = 5.
    changes->rows = (kVideoH + 7) / 8;
    // The flags count only against the picture whose serial stands beside them. The false serial
    // makes a record that says nothing about the picture held in the target.
    changes->since.emplace_back(c.known ? first->serial() : first->serial() + 1000, *flags);
    next->setChanges(changes);
    const QuadPlan now = planOf(next);

    const QuadRenderer::Imprint before = QuadRenderer::imprint(held, W, H);
    const auto changed = QuadRenderer::changedQuads(before, QuadRenderer::imprint(now, W, H));
    ASSERT_TRUE(changed);
    ASSERT_EQ(*changed, 0b010u);
    auto kept = PixelBuffer::make(W, H, PixelFormat::bgra);
    ASSERT_TRUE(QuadRenderer::draw(held, *kept, W, H, workers()));
    // A pixel of the video on the side away from the change.
    const bool left = c.plane == 0 ? c.x > kVideoW / 2 : c.x > kVideoW / 2 + 1;
    // Columns 13 and 78 and rows 12 and 44 all lie inside the video, clear of its rounded corners
    // and of the label. A change at luma (0, 0) puts the mark at the opposite corner, (78, 44).
    const int mx = left ? 13 : 78, my = c.y < 9 ? H - 10 : H - 42;
    uint8_t* mark = kept->row(my) + 4 * mx;
    const uint8_t original[4] = {mark[0], mark[1], mark[2], mark[3]};
    std::memset(mark, 0x5A, 4);

    QuadRenderer::Job job{&now, kept.get(), W, H};
    job.changedOnly = *changed;
    job.changedParts = QuadRenderer::changedParts(now, before, *changed, W, H);
    // Without a usable record the list for the video is empty. That does not mean there is nothing
    // to draw: the whole quad is drawn again, and the mark goes with it.
    EXPECT_EQ(job.changedParts[1].empty(), !c.known);
    QuadRenderer::drawAll({&job, 1}, workers());
    ASSERT_TRUE(job.drawn);
    EXPECT_EQ(mark[0] == 0x5A, c.keepsMark);
    // If the mark was drawn over, the renderer's own bytes stay and are compared with the whole
    // draw.
    if (mark[0] == 0x5A) std::memcpy(mark, original, 4);

    auto whole = PixelBuffer::make(W, H, PixelFormat::bgra);
    ASSERT_TRUE(QuadRenderer::draw(now, *whole, W, H, workers()));
    int differing = 0;
    EXPECT_TRUE(samePixels(*kept, *whole, &differing)) << differing << " bytes differ";
  }
}

}  // namespace
}  // namespace pellavo
