/*
 * Checks how SceneRenderer::mediaQuads turns a layer into textured quads, the shorter route beside
 * drawing a full picture. The answer has three forms that must not be mixed up: no value means the
 * layer has to go through the picture path, an empty list means there is nothing to draw, and
 * otherwise the quads come in drawing order, shadow first. Most tests put a buffer into a
 * FrameStore, build a layer on it and ask through quadsOf, which fixes the output at 1920 x 1080.
 * Shadows and looks also depend on baked results kept in the renderer, so there the order of calls
 * matters.
 */
#include "engine/renderer/tests/RendererTestSupport.h"

#include "engine/frames/FrameStore.h"

#include <QImage>

namespace pellavo {
namespace {

using namespace rendertest;

// The layer's output rectangle in a 1920 x 1080 frame.
RectF rectOf(const Layer& layer) {
  // Layer frames count y from the top, output rectangles from the bottom. A layer at {0, 0, 0.5,
  // 0.5} starts at (1 - 0 - 0.5) * 1080 = 540 and fills the upper left quarter.
  return RectF(layer.frame.x * 1920, (1 - layer.frame.y - layer.frame.h) * 1080, layer.frame.w * 1920,
               layer.frame.h * 1080);
}

// `age` drives the layer's motion and `time` picks the tick of a baked look, so tests can vary one
// without the other.
std::optional<std::vector<Quad>> quadsOf(SceneRenderer& renderer, const Layer& layer, double age = 5,
                                         double time = 5) {
  return renderer.mediaQuads(layer, rectOf(layer), 1, age, 1920, 1080, time);
}

TEST(MediaQuads, CameraQuadFieldByField) {
  FrameStore store;
  FakeMediaClock clock;
  const PixelBufferRef buffer = cameraBuffer(1920, 1080);
  const QString camera = putCamera(store, buffer);
  struct Case {
    const char* name;
    std::function<void(Layer&)> change;
    Quad expected;
  };
  // The layer: 960 x 540 at (480, 270) in frame pixels.
  const RectF rect(480, 270, 960, 540);
  Quad plain;
  plain.source = Quad::Buffer{buffer};
  plain.width = 1920;
  plain.height = 1080;
  // The 1920 x 1080 buffer shrinks by 960 / 1920 = 0.5 and then moves to the layer's corner.
  plain.place = AffineTransform::scale(0.5, 0.5).then(AffineTransform::translation(480, 270));
  plain.clip = rect;

  // The cropped part is 960 x 1080 and fills a 960 x 540 box at scale 1. Its extra height hangs
  // over evenly, so source rows 270 to 810 land on themselves and the clip cuts off the rest.
  Quad cropped = plain;  // crop (0.25, 0, 0.5, 1): source x 480…1440 lands on 480…1440
  cropped.place = AffineTransform::identity();
  cropped.clip = rect;

  Quad cornered = plain;
  // A border needs the mask to follow even when the corners are square; a radius of 0.4 counts as
  // none.
  cornered.mask = rect;
  cornered.radius = 0;
  cornered.border = 2;
  // The colour is premultiplied: red 1 at alpha 0.5 becomes 0.5.
  cornered.borderColor = {0.5f, 0, 0, 0.5f};

  Quad rounded = plain;
  rounded.mask = rect;
  rounded.radius = 24;

  Quad faded = plain;
  faded.opacity = 0.25f;

  Quad circled = plain;
  // The circle takes the shorter side, 540, as its diameter and sits in the middle: 480 + (960 -
  // 540) / 2 = 690. The clip stays the whole layer.
  circled.mask = RectF(690, 270, 540, 540);
  circled.radius = 270;

  const Case cases[] = {
      {"plain", [](Layer&) {}, plain},
      {"crop of the middle half", [](Layer& l) { l.crop = {0.25, 0, 0.5, 1}; }, cropped},
      {"radius 0.4 and border 2: mask without radius",
       [](Layer& l) {
         l.cornerRadius = 0.4;
         l.borderWidth = 2;
         l.borderColor = {1, 0, 0, 0.5};
       },
       cornered},
      {"radius 0.4 alone: no mask", [](Layer& l) { l.cornerRadius = 0.4; }, plain},
      {"radius 24", [](Layer& l) { l.cornerRadius = 24; }, rounded},
      {"opacity", [](Layer& l) { l.opacity = 0.25; }, faded},
      {"circle", [](Layer& l) { l.circle = true; }, circled},
      {"look at amount 0.005 is ignored", [](Layer& l) { l.look = LookSettings{QStringLiteral("mono"), 0.005}; },
       plain},
  };
  for (const Case& c : cases) {
    // A new renderer for each case keeps cached state from one case out of the next.
    SceneRenderer renderer{RendererServices{.frames = &store}};
    Layer layer = sourceLayer(camera, {0.25, 0.25, 0.5, 0.5});
    c.change(layer);
    auto quads = quadsOf(renderer, layer);
    ASSERT_TRUE(quads) << c.name;
    ASSERT_EQ(quads->size(), 1u) << c.name;
    const Quad& q = quads->front();
    // Comparing field by field lets a failure name the field that is off as well as the case.
    EXPECT_EQ(q.source, c.expected.source) << c.name;
    EXPECT_EQ(q.width, c.expected.width) << c.name;
    EXPECT_EQ(q.height, c.expected.height) << c.name;
    EXPECT_EQ(q.place, c.expected.place) << c.name;
    EXPECT_EQ(q.clip, c.expected.clip) << c.name;
    EXPECT_EQ(q.mask, c.expected.mask) << c.name;
    EXPECT_EQ(q.radius, c.expected.radius) << c.name;
    EXPECT_EQ(q.border, c.expected.border) << c.name;
    EXPECT_EQ(q.borderColor, c.expected.borderColor) << c.name;
    EXPECT_EQ(q.opacity, c.expected.opacity) << c.name;
    EXPECT_EQ(q.motion, c.expected.motion) << c.name;
  }
}

TEST(MediaQuads, ScreensAreLetterboxedUnlessCircled) {
  FrameStore store;
  FakeMediaClock clock;
  const PixelBufferRef buffer = cameraBuffer(1920, 1080);
  const QString screen = putCamera(store, buffer, QStringLiteral("screen:test"));
  // The 16:9 picture is limited by the layer's width: 960 * 9 / 16 = 540 high, with (1080 - 540) /
  // 2 = 270 left free above and below.
  Layer layer = sourceLayer(screen, {0.25, 0, 0.5, 1});  // 960 x 1080, fill
  SceneRenderer renderer{RendererServices{.frames = &store}};
  auto quads = quadsOf(renderer, layer);
  ASSERT_TRUE(quads && quads->size() == 1);
  EXPECT_EQ(quads->front().clip, RectF(480, 270, 960, 540)) << "fitted whatever the layer says";
  layer.circle = true;
  quads = quadsOf(renderer, layer);
  ASSERT_TRUE(quads && quads->size() == 1);
  EXPECT_EQ(quads->front().clip, RectF(480, 0, 960, 1080)) << "a circle follows the layer's fill";
}

TEST(MediaQuads, MissingStaleAndFadedPictures) {
  FrameStore store;
  FakeMediaClock clock(100);
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  const Layer layer = sourceLayer(camera, {0, 0, 0.5, 0.5});
  SceneRenderer renderer{RendererServices{.frames = &store}};
  clock.set(101.49);
  EXPECT_EQ(quadsOf(renderer, layer)->size(), 1u);
  // The limit itself already counts as stale: 1.49 s still gives a quad, 1.5 s does not.
  clock.set(101.5);
  auto quads = quadsOf(renderer, layer);
  ASSERT_TRUE(quads) << "1.5 s old with placeholders off: an empty list";
  EXPECT_TRUE(quads->empty());
  renderer.placeholders = true;
  EXPECT_FALSE(quadsOf(renderer, layer)) << "with placeholders the picture path draws one";
  // Switched back so that the opacity check below cannot be decided by the placeholder rule.
  renderer.placeholders = false;

  // Renews the picture's time, so the empty list that follows comes from the opacity of 0.0005 and
  // not from age.
  store.touch(camera);
  Layer faded = layer;
  faded.opacity = 0.0005;
  quads = quadsOf(renderer, faded);
  ASSERT_TRUE(quads);
  EXPECT_TRUE(quads->empty());
}

TEST(MediaQuads, WhatHasNoQuadForm) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  struct Case {
    const char* name;
    std::function<void(Layer&)> change;
  };
  // Each change alone must rule out quads. The expected answer is no value, because an empty list
  // would make the layer vanish instead of sending it to the picture path.
  const Case cases[] = {
      {"lens", [](Layer& l) { l.lens = LensSettings{QStringLiteral("x"), 1}; }},
      {"shader", [](Layer& l) { l.shader = LayerShader{QStringLiteral("a.metal"), 1, std::nullopt}; }},
      {"blurred backdrop", [](Layer& l) { l.backdrop = Layer::Backdrop::blur; }},
      {"removed backdrop", [](Layer& l) { l.backdrop = Layer::Backdrop::remove; }},
      {"text", [](Layer& l) { l.kind = LayerKind::Text{QStringLiteral("a"), TextStyle{}}; }},
  };
  for (const Case& c : cases) {
    SceneRenderer renderer{RendererServices{.frames = &store}};
    Layer layer = sourceLayer(camera, {0, 0, 0.5, 0.5});
    c.change(layer);
    EXPECT_FALSE(quadsOf(renderer, layer)) << c.name;
  }
  // The size matches the other cameras here; it is the format together with its HDR tags that
  // rules the buffer out.
  auto nv12 = PixelBuffer::make(64, 36, PixelFormat::nv12Video,
                                ColorTags{ColorMatrix::bt2020, ColorPrimaries::bt2020, ColorTransfer::pq});
  const QString hdr = putCamera(store, nv12);
  SceneRenderer renderer{RendererServices{.frames = &store}};
  EXPECT_FALSE(quadsOf(renderer, sourceLayer(hdr, {0, 0, 0.5, 0.5}))) << "a buffer the quad renderer cannot sample";
}

TEST(MediaQuads, ShadowQuadOnlyOnceTheShadowIsAResidentPiece) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  Layer layer = sourceLayer(camera, {0.25, 0.25, 0.5, 0.5});
  layer.shadow = true;
  SceneRenderer renderer{RendererServices{.frames = &store}};
  EXPECT_FALSE(quadsOf(renderer, layer)) << "first sighting: the shadow is not baked";
  // Moves the renderer's own piece clock on by hand, so that the second sighting counts as later
  // than the first and the shadow gets baked.
  renderer.pieceClock += 0.5;
  auto quads = quadsOf(renderer, layer);
  ASSERT_TRUE(quads);
  ASSERT_EQ(quads->size(), 2u);
  const Quad& shadow = quads->front();
  ASSERT_TRUE(std::holds_alternative<Quad::Resident>(shadow.source));
  const auto& texture = std::get<Quad::Resident>(shadow.source).texture;
  // 10 px down, blurred by σ 18 (reach 54), cut to the layer grown by 60.
  const RectF extent = RectF::fromEdges(480 - 54, 270 - 60, 1440 + 54, 810 - 10 + 54);
  EXPECT_EQ(shadow.clip, extent);
  EXPECT_EQ(shadow.width, texture->width());
  EXPECT_EQ(shadow.width, extent.width());
  // The texture has one pixel for each output pixel, so placing it takes a move and no scaling.
  EXPECT_EQ(shadow.place, AffineTransform::translation(extent.minX(), extent.minY()));
  EXPECT_TRUE(std::holds_alternative<Quad::Buffer>(quads->back().source));
}

TEST(MediaQuads, LoopOfZeroSecondsRunsWithAPeriodOfOneTwentieth) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  Layer layer = sourceLayer(camera, {0.25, 0.25, 0.5, 0.5});
  LayerMotion loop;
  // A period of zero would leave nothing to take the remainder by, so it is raised to 0.05 s.
  loop.loop = 0;
  loop.x = std::vector<LayerMotion::Key>{{0, 0, std::nullopt}, {0.05, 0.1, std::nullopt}};
  layer.motion = loop;
  SceneRenderer renderer{RendererServices{.frames = &store}};
  auto quads = quadsOf(renderer, layer, 0.07);
  ASSERT_TRUE(quads && quads->size() == 1);
  // Between the two keys x runs evenly from 0 to 0.1, so 0.02 of 0.05 s gives 0.04 of the frame
  // width, 76.8 pixels.
  EXPECT_NEAR(quads->front().motion.tx, 0.04 * 1920, 1e-6) << "0.07 s is 0.02 s into the loop";
}

TEST(MediaQuads, LooksAreBakedAtThePlacedSizeOncePerTick) {
  FrameStore store;
  FakeMediaClock clock;
  const PixelBufferRef buffer = cameraBuffer(640, 360);
  const QString camera = putCamera(store, buffer);
  Layer layer = sourceLayer(camera, {0.25, 0.25, 0.5, 0.5});
  layer.look = LookSettings{QStringLiteral("mono"), 1};
  SceneRenderer renderer{RendererServices{.frames = &store}};
  auto quads = quadsOf(renderer, layer, 5, 5.0);
  ASSERT_TRUE(quads && quads->size() == 1);
  const Quad& q = quads->front();
  ASSERT_TRUE(std::holds_alternative<Quad::Buffer>(q.source));
  // Holding this reference keeps the baked buffer alive, so a later bake cannot reuse its memory
  // and pass for the same one.
  const PixelBufferRef baked = std::get<Quad::Buffer>(q.source).buffer;
  EXPECT_NE(baked, buffer);
  EXPECT_EQ(baked->width(), 960) << "the layer's size, not the camera's";
  // Baking has already scaled 640 x 360 up to the layer's 960 x 540, which leaves only the move.
  EXPECT_EQ(q.place, AffineTransform::translation(480, 270));
  // Ticks are whole parts of time * 24: 5.0 gives 120, 5.01 gives 120.24 and stays in it, 5.05
  // gives 121.2 and starts the next.
  EXPECT_EQ(std::get<Quad::Buffer>(quadsOf(renderer, layer, 5, 5.01)->front().source).buffer, baked)
      << "same 1/24 s tick";
  EXPECT_NE(std::get<Quad::Buffer>(quadsOf(renderer, layer, 5, 5.05)->front().source).buffer, baked);

  Layer huge = layer;
  // The product is 18,662,400 pixels. The limit applies to the placed size, so a small camera does
  // not help.
  huge.frame = {0, 0, 3, 3};  // 5760 x 3240 placed: over 16,777,216 pixels
  EXPECT_FALSE(quadsOf(renderer, huge));
}

TEST(MediaQuads, StillImagesBecomeBufferQuads) {
  FakeMediaClock clock;
  const QString path = outputFolder() + QStringLiteral("/quad-still.png");
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(path));
  Layer layer = imageLayer(path, {0, 0, 1, 1});
  layer.fit = Layer::Fit::fit;
  // No frame store is given; a still is loaded from its path and, unlike a shadow, has its quad on
  // the first call.
  SceneRenderer renderer{RendererServices{}};
  auto quads = quadsOf(renderer, layer);
  ASSERT_TRUE(quads && quads->size() == 1);
  EXPECT_EQ(quads->front().width, 400);
  // The smaller of 1920 / 400 = 4.8 and 1080 / 300 = 3.6 wins, so the whole image shows: 400 * 3.6
  // = 1440 wide, with 240 free at each side.
  EXPECT_NEAR(quads->front().place.a, 3.6, 1e-12) << "fit: 1080 / 300";
  EXPECT_NEAR(quads->front().clip.width(), 1440, 1e-9);
  // A web address is not turned into a quad and is left to the picture path.
  EXPECT_FALSE(quadsOf(renderer, imageLayer(QStringLiteral("https://example.com/a.png"), {0, 0, 1, 1})));
}

}  // namespace
}  // namespace pellavo
