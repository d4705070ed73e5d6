/*
 * Renders whole scenes through SceneRenderer::render and checks both the picture and the state the
 * renderer leaves behind: scene and layer keys, baked pieces, the quad plan and the deferred
 * picture. That state carries over from frame to frame, so several tests render the same scene two
 * or three times, with the fake clock or the frame time moved on in between. Camera pictures reach
 * the renderer through a FrameStore, which the test fills under the id the layer names. A plan
 * lists the quads from the bottom up, starting with the background, and is made when wantsPlan is
 * set and the frame's parts can be expressed as quads.
 */
#include "engine/renderer/tests/RendererTestSupport.h"

#include "engine/frames/FrameStore.h"

#include <functional>

namespace pellavo {
namespace {

using namespace rendertest;

constexpr RGBA kRed{1, 0, 0, 1};
constexpr RGBA kBlue{0, 0, 1, 1};

// Both switches are static on SceneRenderer, so a value set in one test would reach the next. The
// destructor clears them even when a failed ASSERT returns from the test early.
struct SwitchReset {
  ~SwitchReset() {
    SceneRenderer::setPlanDebugForTesting(std::nullopt);
    SceneRenderer::setLazyEnabledForTesting(std::nullopt);
  }
};

// Opacity runs from 0 at age 0 to 1 at age 1, so the opacity seen in a frame tells the scene's
// age: 0.5 means half a second.
LayerMotion fadeIn() {
  LayerMotion m;
  m.opacity = std::vector<LayerMotion::Key>{{0, 0, std::nullopt}, {1, 1, std::nullopt}};
  return m;
}

// A red square over the middle of a 100 x 100 frame.
Layer middleSquare() { return shapeLayer({0.25, 0.25, 0.5, 0.5}, kRed); }

// Reads the red channel, not alpha. The square is pure red over a black background, so red at the
// centre equals the layer's opacity. It holds for scenes built on middleSquare alone.
float alphaAtMiddle(const Picture& picture) { return Pixels(picture, 100, 100).at(50, 50)[0]; }

TEST(Frame, SceneAgeRestartsAfterAGapOfMoreThanSixTenths) {
  FakeMediaClock clock;
  SceneRenderer renderer{RendererServices{}};
  Layer layer = middleSquare();
  layer.enter = fadeIn();
  const StudioScene scene = sceneOf({layer});
  // The last argument is the frame time. From 50 to 50.5 the scene keeps its age and shows half
  // opacity. From 50.5 to 51.2 the gap passes 0.6, so the age is 0 again; had it carried on, age
  // 1.2 would show the square in full.
  EXPECT_NEAR(alphaAtMiddle(renderer.render(scene, false, 100, 100, 50)), 0, 0.01);
  EXPECT_NEAR(alphaAtMiddle(renderer.render(scene, false, 100, 100, 50.5)), 0.5, 0.02) << "0.5 s gap keeps the age";
  EXPECT_NEAR(alphaAtMiddle(renderer.render(scene, false, 100, 100, 51.2)), 0, 0.01) << "0.7 s gap restarts it";
}

TEST(Frame, PlaceholdersFinishEnterMotionsAndLeaveTheShowingAlone) {
  FakeMediaClock clock;
  SceneRenderer renderer{RendererServices{}};
  Layer layer = middleSquare();
  layer.enter = fadeIn();
  const StudioScene scene = sceneOf({layer});
  // A placeholder frame shows the enter motion at its end on the very first render. It must not
  // enter the scene in `seen`, or a real showing later would have an earlier time to count its age
  // from.
  EXPECT_NEAR(alphaAtMiddle(renderer.render(scene, true, 100, 100, 50)), 1, 0.01);
  EXPECT_FALSE(renderer.seen.contains(scene.id));
  EXPECT_FALSE(renderer.placeholders) << "reset when render returns";
}

TEST(Frame, WhichLayersAreShown) {
  FakeMediaClock clock;
  struct Case {
    const char* name;
    std::function<void(StudioScene&)> change;
    bool shown;
  };
  const QUuid groupID = QUuid::createUuid();
  // A group hides its layers when the scene holds that group and it is not visible; an id that
  // matches no group hides nothing. The opacity cut includes its limit: 0.001 is dropped and
  // 0.0011 is drawn.
  const Case cases[] = {
      {"plain", [](StudioScene&) {}, true},
      {"invisible", [](StudioScene& s) { s.layers[0].visible = false; }, false},
      {"hidden group",
       [&](StudioScene& s) {
         s.layers[0].group = groupID;
         s.groups.push_back({groupID, QStringLiteral("g"), false, false});
       },
       false},
      {"group id not in the scene", [&](StudioScene& s) { s.layers[0].group = groupID; }, true},
      {"opacity 0.001", [](StudioScene& s) { s.layers[0].opacity = 0.001; }, false},
      {"opacity 0.0011", [](StudioScene& s) { s.layers[0].opacity = 0.0011; }, true},
  };
  for (const Case& c : cases) {
    SceneRenderer renderer{RendererServices{}};
    StudioScene scene = sceneOf({middleSquare()});
    c.change(scene);
    renderer.render(scene, false, 100, 100, 1);
    // Only layers that are shown get as far as their static key.
    EXPECT_EQ(renderer.layerKeys.size() == 1, c.shown) << c.name;
  }
}

TEST(Frame, StaticSceneKeyCoversAWhollyStaticScene) {
  FrameStore store;
  FakeMediaClock clock;
  SceneRenderer renderer{RendererServices{.frames = &store}};
  renderer.render(sceneOf({middleSquare()}), false, 1920, 1080, 1);
  ASSERT_TRUE(renderer.staticSceneKey);
  // The frame size leads the key, so the same scene at another size gets a different one.
  EXPECT_TRUE(renderer.staticSceneKey->startsWith(QLatin1String("1920.0x1080.0|false|B|")))
      << qPrintable(*renderer.staticSceneKey);
  Layer moving = sourceLayer(putCamera(store, cameraBuffer(64, 36)), {0, 0, 0.5, 0.5});
  // A motion without a single track is enough to lose the key. The same kind of camera layer
  // without a motion keeps it, as the next test shows.
  moving.motion = LayerMotion{};
  renderer.render(sceneOf({middleSquare(), moving}), false, 1920, 1080, 1);
  EXPECT_FALSE(renderer.staticSceneKey) << "a moving camera";
}

// A camera or screen layer draws the same picture until its source delivers
// a new one, so the scene keeps a key that holds the source's serial.
TEST(Frame, APlainSourceKeepsTheSceneKeyUntilItsSourceDelivers) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  // Renders at the same size and time on each call, so two keys can differ through the scene or
  // the store but not through the clock.
  auto keyOf = [](SceneRenderer& renderer, const StudioScene& scene) {
    renderer.render(scene, false, 1920, 1080, 1);
    return renderer.staticSceneKey;
  };
  {
    SceneRenderer renderer{RendererServices{.frames = &store}};
    const StudioScene scene = sceneOf({sourceLayer(camera, {0, 0, 0.5, 0.5}), middleSquare()});
    const auto first = keyOf(renderer, scene);
    ASSERT_TRUE(first);
    EXPECT_EQ(keyOf(renderer, scene), first) << "nothing new from the camera";
    // The new buffer is made just like the first. The key changes because something was delivered,
    // not because the picture's size did.
    store.put(cameraBuffer(64, 36), camera);
    const auto delivered = keyOf(renderer, scene);
    ASSERT_TRUE(delivered);
    EXPECT_NE(delivered, first) << "a new picture from the camera";
    EXPECT_EQ(keyOf(renderer, scene), delivered);
    // Reuses the two layers with their ids and settings unchanged, so the order is the sole
    // difference. Without it in the key, a cached picture could show the wrong layer on top.
    const StudioScene swapped = sceneOf({scene.layers[1], scene.layers[0]});
    EXPECT_NE(keyOf(renderer, swapped), delivered) << "the same layers in another order";
    // Nothing was put under this id. A silent source still leaves the scene with a key, as it adds
    // nothing that changes between frames.
    const StudioScene silent = sceneOf({sourceLayer(QStringLiteral("av:silent"), {0, 0, 0.5, 0.5}), middleSquare()});
    EXPECT_TRUE(keyOf(renderer, silent)) << "a camera that sends nothing";
  }

  struct Case {
    const char* name;
    std::function<void(Layer&)> change;
    bool keyed;
  };
  // Crop, border, corners and shadow depend on the layer's settings and the source's picture, so
  // the key survives them. An enter motion, a look, a lens or a blurred camera backdrop each takes
  // it away. For a screen source the backdrop setting has no effect, so it must not cost the key.
  const Case cases[] = {
      {"a cropped, bordered, rounded camera with a shadow",
       [](Layer& l) {
         l.crop = {0.1, 0.1, 0.8, 0.8};
         l.borderWidth = 4;
         l.cornerRadius = 20;
         l.shadow = true;
       },
       true},
      {"an enter motion", [](Layer& l) { l.enter = fadeIn(); }, false},
      {"a look", [](Layer& l) { l.look = LookSettings{QStringLiteral("a"), 1}; }, false},
      {"a lens", [](Layer& l) { l.lens = LensSettings{QStringLiteral("a"), 1}; }, false},
      {"a blurred backdrop", [](Layer& l) { l.backdrop = Layer::Backdrop::blur; }, false},
      {"a screen with a backdrop setting it ignores",
       [camera](Layer& l) {
         l.kind = LayerKind::Source{QStringLiteral("screen:") + camera};
         l.backdrop = Layer::Backdrop::blur;
       },
       true},
  };
  for (const Case& c : cases) {
    Layer layer = sourceLayer(camera, {0, 0, 0.5, 0.5});
    c.change(layer);
    SceneRenderer renderer{RendererServices{.frames = &store}};
    EXPECT_EQ(keyOf(renderer, sceneOf({middleSquare(), layer})).has_value(), c.keyed) << c.name;
  }
}

TEST(Frame, ALiveLayerWithoutContentKeepsTheRunWhole) {
  FakeMediaClock clock;
  SceneRenderer renderer{RendererServices{}};
  const StudioScene scene = sceneOf({shapeLayer({0, 0, 0.5, 1}, kRed), sourceLayer(QStringLiteral("av:missing"),
                                                                                    {0, 0, 1, 1}),
                                     shapeLayer({0.5, 0, 0.5, 1}, kBlue)});
  // One render is not enough, because a run is not baked the first time it is seen. The second
  // frame brings the piece.
  renderer.render(scene, false, 100, 100, 1);
  clock.advance(0.1);
  renderer.render(scene, false, 100, 100, 1.1);
  // The two shapes are separated by a camera with no picture. As that layer draws nothing, it must
  // not split the run: one piece holds both halves, where a split would leave two runs.
  ASSERT_EQ(renderer.pieces.size(), 1);
  EXPECT_EQ(renderer.pieces.begin().key().count(QLatin1Char('|')) >= 3, true);
  const Pixels px(renderer.render(scene, false, 100, 100, 1.2), 100, 100);
  EXPECT_TRUE(near(px.at(10, 50), {1, 0, 0, 1}));
  EXPECT_TRUE(near(px.at(90, 50), {0, 0, 1, 1}));
}

TEST(Frame, ARunOfOneIsBakedOnlyWithAPlanAndTheFirstSightingDropsThePlan) {
  FrameStore store;
  SwitchReset reset;
  // The log line checked below is written with this switch on.
  SceneRenderer::setPlanDebugForTesting(true);
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  const StudioScene scene = sceneOf({sourceLayer(camera, {0, 0, 1, 1}), middleSquare()});
  {
    SceneRenderer renderer{RendererServices{.frames = &store}};
    // The square above the camera is a run of one layer. Without a plan, baking it would save
    // nothing over composing it, so three frames pass with no bake.
    for (int i = 0; i < 3; ++i) renderer.render(scene, false, 100, 100, 1 + i * 0.1);
    EXPECT_EQ(renderer.bakes, 0) << "no plan: composed, never baked";
  }
  LogCapture log;
  SceneRenderer renderer{RendererServices{.frames = &store}};
  renderer.wantsPlan = true;
  renderer.render(scene, false, 100, 100, 1);
  // On the first frame the run has no baked piece to point a quad at, so the whole plan is dropped
  // and the reason logged. The second frame has the piece and the plan is complete.
  EXPECT_FALSE(renderer.lastPlan);
  EXPECT_EQ(log.count(QStringLiteral("[plan] yok: dizinin parçası yok (1 katman)")), 1);
  clock.advance(0.1);
  renderer.render(scene, false, 100, 100, 1.1);
  ASSERT_TRUE(renderer.lastPlan);
  ASSERT_EQ(renderer.lastPlan->quads.size(), 3u) << "background, camera, run piece";
  // The quads stand in drawing order, and each takes its source from what it shows: a solid colour
  // for the background, the camera's own buffer, and a resident texture for the baked run.
  EXPECT_TRUE(std::holds_alternative<Quad::Solid>(renderer.lastPlan->quads[0].source));
  EXPECT_TRUE(std::holds_alternative<Quad::Buffer>(renderer.lastPlan->quads[1].source));
  EXPECT_TRUE(std::holds_alternative<Quad::Resident>(renderer.lastPlan->quads[2].source));
}

TEST(Frame, ABackgroundAloneIsBakedEvenWithoutAPlanUnlessItIsAColour) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  Background gradient;
  gradient.kind = Background::Kind::gradient;
  // The live camera keeps the scene from being baked as a whole, which leaves the background as a
  // run by itself. A gradient is baked once over the two frames; a flat colour is as cheap to draw
  // directly and is not baked.
  for (const auto& [background, baked] : {std::pair{gradient, true}, std::pair{colorBackground(kRed), false}}) {
    SceneRenderer renderer{RendererServices{.frames = &store}};
    const StudioScene scene = sceneOf({sourceLayer(camera, {0.25, 0.25, 0.5, 0.5})}, background);
    renderer.render(scene, false, 100, 100, 1);
    clock.advance(0.1);
    renderer.render(scene, false, 100, 100, 1.1);
    EXPECT_EQ(renderer.bakes, baked ? 1 : 0);
  }
}

// A kit background that renders on its own texture, as the GPU path does.
class TextureBackground : public KitBackgroundRuntime {
 public:
  bool encodes = true;
  PixelBufferRef pixels = solidBuffer(50, 25, 0, 0, 255);
  std::optional<Picture> last;
  // Stretches the 50 x 25 blue buffer over the rect and keeps the result, which encoded() hands
  // out afterwards.
  std::optional<Picture> render(const Background&, const RectF& rect, double, const AudioBands&, bool) override {
    last = Picture::fromBuffer(pixels).transformed(AffineTransform::scale(rect.width() / 50, rect.height() / 25));
    return last;
  }
  // Gives nothing until render has run, since it returns the picture kept there. The rect matches
  // the 100 x 50 frame of the test, and the dark grey is the colour expected in the plan's first
  // quad.
  std::optional<Encoded> encoded() const override {
    if (!encodes || !last) return std::nullopt;
    return Encoded{*last, pixels, RectF(0, 0, 100, 50), {0.1f, 0.1f, 0.1f, 1}};
  }
};

TEST(Frame, AnimatedBackgroundsJoinThePlanOnlyAsTheirOwnTexture) {
  SwitchReset reset;
  SceneRenderer::setPlanDebugForTesting(true);
  FakeMediaClock clock;
  Background animated;
  animated.kind = Background::Kind::animated;
  for (bool encodes : {true, false}) {
    RendererServices services = RendererServices::defaults();
    TextureBackground* runtime = nullptr;
    // The renderer owns the runtime. The test keeps a raw pointer to compare its buffer later, so
    // it may be used just while the renderer lives.
    services.makeBackgrounds = [&runtime, encodes] {
      auto r = std::make_unique<TextureBackground>();
      r->encodes = encodes;
      runtime = r.get();
      return r;
    };
    SceneRenderer renderer(services);
    renderer.wantsPlan = true;
    LogCapture log;
    const Picture picture = renderer.render(sceneOf({}, animated), false, 100, 50, 1);
    EXPECT_TRUE(near(Pixels(picture, 100, 50).at(50, 25), {0, 0, 1, 1}));
    EXPECT_FALSE(renderer.staticSceneKey) << "a live background";
    // A background that cannot offer its texture still draws correctly, as the pixel above shows.
    // It merely costs the frame its plan, and the reason is logged.
    if (!encodes) {
      EXPECT_FALSE(renderer.lastPlan);
      EXPECT_EQ(log.count(QStringLiteral("[plan] yok: arka plan Metal dokusu değil")), 1);
      continue;
    }
    ASSERT_TRUE(renderer.lastPlan);
    ASSERT_EQ(renderer.lastPlan->quads.size(), 2u);
    // The texture comes with a ground colour, so an animated background takes two quads: a solid
    // one over the whole frame, then the texture itself. The 50 x 25 texture needs a scale of 2
    // both ways to fill 100 x 50.
    const Quad& ground = renderer.lastPlan->quads[0];
    EXPECT_EQ(std::get<Quad::Solid>(ground.source).color, (std::array<float, 4>{0.1f, 0.1f, 0.1f, 1}));
    EXPECT_EQ(ground.clip, RectF(0, 0, 100, 50));
    const Quad& kit = renderer.lastPlan->quads[1];
    EXPECT_EQ(std::get<Quad::Resident>(kit.source).texture->pixels(), runtime->pixels);
    EXPECT_EQ(kit.place, AffineTransform::scale(2, 2));
    // The plan lasts until endFrame, so a caller has to take it before that.
    renderer.endFrame();
    EXPECT_FALSE(renderer.lastPlan);
  }
}

TEST(Frame, PlanMissesAreLoggedOncePerFiveSecondsAndOnlyWithTheSwitch) {
  FrameStore store;
  SwitchReset reset;
  FakeMediaClock clock(100);
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  Layer lensed = sourceLayer(camera, {0, 0, 1, 1});
  lensed.name = QStringLiteral("Mercekli");
  lensed.lens = LensSettings{QStringLiteral("kit:x/y"), 1};
  const StudioScene scene = sceneOf({lensed});
  const QString line = QStringLiteral("[plan] yok: 100×100 katman Mercekli: ortam true, kesik false, görünüm false, "
                                      "shader false, mercek true");
  for (bool debug : {false, true}) {
    SceneRenderer::setPlanDebugForTesting(debug);
    LogCapture log;
    SceneRenderer renderer{RendererServices{.frames = &store}};
    renderer.wantsPlan = true;
    // With the switch on, 0.0 logs and 3.0 and 4.9 fall within five seconds of it. 5.1 logs again,
    // 9.0 is 3.9 after that, and 10.2 is 5.1 after it and logs: three lines. With the switch off
    // the same times give none.
    for (double t : {0.0, 3.0, 4.9, 5.1, 9.0, 10.2}) {
      clock.set(100 + t);
      store.touch(camera);
      renderer.render(scene, false, 100, 100, t);
      EXPECT_FALSE(renderer.lastPlan);
    }
    EXPECT_EQ(log.count(line), debug ? 3 : 0) << log.text().toStdString();
  }
}

TEST(Frame, MotionOffsetsAreFractionsOfTheFrame) {
  FakeMediaClock clock;
  Layer layer = shapeLayer({0, 0, 0.05, 0.05}, kRed);  // 96 x 54 at the top left
  LayerMotion move;
  move.x = std::vector<LayerMotion::Key>{{0, 0.1, std::nullopt}};
  move.y = std::vector<LayerMotion::Key>{{0, 0.1, std::nullopt}};
  layer.enter = move;
  SceneRenderer renderer{RendererServices{}};
  const Pixels px(renderer.render(sceneOf({layer}), false, 1920, 1080, 1), 1920, 1080);
  // The offsets are 0.1 x 1920 = 192 and 0.1 x 1080 = 108, so they scale with the frame and not
  // with the 96 x 54 layer. Probes two pixels either side of the moved corner pin down both axes,
  // and y grows downwards.
  EXPECT_TRUE(near(px.atTop(192 + 2, 108 + 2), {1, 0, 0, 1})) << "192 px right, 108 px down";
  EXPECT_TRUE(near(px.atTop(192 - 2, 108 + 2), {0, 0, 0, 1}));
  EXPECT_TRUE(near(px.atTop(192 + 2, 108 - 2), {0, 0, 0, 1}));
}

TEST(Frame, StillFramesIgnoreMotionButKeepRotation) {
  FakeMediaClock clock;
  Layer layer = shapeLayer({0.4, 0.1, 0.2, 0.8}, kRed);  // a tall bar
  LayerMotion move;
  move.x = std::vector<LayerMotion::Key>{{0, 0.3, std::nullopt}};
  move.loop = 2;
  layer.motion = move;
  layer.rotation = 90;
  SceneRenderer renderer{RendererServices{}};
  renderer.still = true;
  const Pixels px(renderer.render(sceneOf({layer}), false, 100, 100, 1), 100, 100);
  // The bar covers x 40 to 60 and y 10 to 90. Turned by 90 it covers x 10 to 90 and y 40 to 60, so
  // (15, 50) is red and (50, 85) is background. The motion would have pushed it 30 pixels right,
  // to start at x 40, and missed the first point.
  EXPECT_TRUE(near(px.at(15, 50), {1, 0, 0, 1})) << "turned to lie across, not moved";
  EXPECT_TRUE(near(px.at(50, 85), {0, 0, 0, 1}));
}

TEST(Frame, FadedOutLayersDrawNothingAndAddNoQuad) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  // The fade comes from the enter motion while the layer's own opacity stays as made, so this
  // checks the cut on the motion's factor. Below 0.001 the plan holds the background alone; at
  // 0.9995 the camera has its quad.
  for (double factor : {0.0008, 0.9995}) {
    Layer layer = sourceLayer(camera, {0, 0, 1, 1});
    LayerMotion fade;
    fade.opacity = std::vector<LayerMotion::Key>{{0, factor, std::nullopt}};
    layer.enter = fade;
    SceneRenderer renderer{RendererServices{.frames = &store}};
    renderer.wantsPlan = true;
    const Picture picture = renderer.render(sceneOf({layer}), false, 64, 36, 1);
    ASSERT_TRUE(renderer.lastPlan);
    EXPECT_EQ(renderer.lastPlan->quads.size(), factor < 0.001 ? 1u : 2u);
    // Index 2 is the blue channel, 192 / 255 or about 0.753 in that bar. A factor of 0.9995 shifts
    // it by far less than the tolerance.
    const float red = Pixels(picture, 64, 36).atTop(60, 5)[2];  // the blue bar
    EXPECT_NEAR(red, factor < 0.001 ? 0 : 192.0 / 255, 0.01);
  }
}

TEST(Frame, PlansOfMoreThanFourteenQuadsAreGivenUp) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(32, 18));
  // Each camera takes one quad and the background one more: 13 cameras make 14 quads and keep the
  // plan, 14 make 15 and lose it. Side by side at 0.05 of the width, they reach 0.7 and stay
  // inside the frame.
  for (int cameras : {13, 14}) {
    std::vector<Layer> layers;
    for (int i = 0; i < cameras; ++i) layers.push_back(sourceLayer(camera, {0.05 * i, 0, 0.05, 0.05}));
    SceneRenderer renderer{RendererServices{.frames = &store}};
    renderer.wantsPlan = true;
    renderer.render(sceneOf(layers), false, 1920, 1080, 1);
    EXPECT_EQ(renderer.lastPlan.has_value(), cameras + 1 <= 14) << cameras;
  }
}

TEST(Frame, LazyFramesAreBuiltOnlyWhenAskedAndOnlyBeforeTheNextFrame) {
  FrameStore store;
  SwitchReset reset;
  FakeMediaClock clock;
  const QString camera = putCamera(store, solidBuffer(40, 40, 0, 255, 0));
  const StudioScene scene = sceneOf({sourceLayer(camera, {0, 0, 0.5, 1})}, colorBackground(kRed));
  SceneRenderer renderer{RendererServices{.frames = &store}};
  renderer.wantsPlan = true;
  renderer.lazyCI = true;
  const Picture lazy = renderer.render(scene, false, 100, 100, 1);
  // A lazy frame returns the shared empty image and leaves the real one to lastMaterialize. A
  // caller that needs pixels must call that and not use the returned picture.
  EXPECT_EQ(lazy.id(), SceneRenderer::emptyImage().id());
  ASSERT_TRUE(renderer.lastPlan);
  ASSERT_TRUE(renderer.lastMaterialize);
  const Pixels px(renderer.lastMaterialize(), 100, 100);
  EXPECT_TRUE(near(px.at(20, 50), {0, 1, 0, 1}));
  EXPECT_TRUE(near(px.at(80, 50), {1, 0, 0, 1}));

  renderer.render(scene, false, 100, 100, 1.1);
  // Copied before the next render replaces the member. Once a newer frame exists, the old function
  // yields an empty picture and logs it, so it cannot mix the old frame with the new state.
  auto old = renderer.lastMaterialize;
  renderer.render(scene, false, 100, 100, 1.2);
  LogCapture log;
  EXPECT_TRUE(old().isEmpty());
  EXPECT_EQ(log.count(QStringLiteral("[plan] eski çizim kurulamaz")), 1);

  // Turning the switch off overrides the request made above through lazyCI. The picture is then
  // built at once and there is nothing to materialise, while the plan is unaffected.
  SceneRenderer::setLazyEnabledForTesting(false);
  const Picture built = renderer.render(scene, false, 100, 100, 1.3);
  EXPECT_FALSE(built.isEmpty());
  EXPECT_TRUE(renderer.lastPlan) << "the plan is still made";
  EXPECT_FALSE(renderer.lastMaterialize);
}

// Words drawn at once (no quad for them) build the put-off camera below them
// there and then; the static run gathered between the two stays above the camera.
TEST(Frame, ALayerDrawnAtOnceKeepsTheRunBelowItAboveThePutOffCamera) {
  FrameStore store;
  SwitchReset reset;
  FakeMediaClock clock;
  // Stands in for the caption drawing with a flat blue box over its rect. It gives a picture and
  // no quad, which forces the layers below it to be built at that point.
  struct Words final : CaptionLayerDraw {
    std::optional<Picture> render(const Layer&, const CaptionBox&, bool, const std::optional<CaptionSnapshot>&,
                                  const RectF& rect, double, double) override {
      return Picture::color(PictureColor{0, 0, 1, 1}).cropped(rect);
    }
  };
  const QString camera = putCamera(store, solidBuffer(40, 40, 0, 255, 0));
  const Layer caption = Layer::make(QStringLiteral("words"), LayerKind::Caption{CaptionBox{}}, {0.75, 0.75, 0.2, 0.2});
  for (bool wordsBelow : {false, true}) {
    SCOPED_TRACE(wordsBelow ? "the words below the square" : "the words above the square");
    const StudioScene scene = wordsBelow ? sceneOf({sourceLayer(camera, {0, 0, 1, 1}), caption, middleSquare()})
                                         : sceneOf({sourceLayer(camera, {0, 0, 1, 1}), middleSquare(), caption});
    SceneRenderer renderer{RendererServices{.frames = &store}};
    renderer.caption = std::make_unique<Words>();
    renderer.wantsPlan = true;
    // Three frames take the square through its first sighting and the frames after it, when a
    // baked piece may be used. The stacking has to be the same in both.
    for (int i = 0; i < 3; ++i) {
      renderer.lazyCI = true;
      const Picture drawn = renderer.render(scene, false, 100, 100, 1 + i * 0.1);
      // A frame may come back deferred or already built, so the pixels are taken from whichever
      // the renderer offers. The three probes lie in separate areas: the square ends at 0.75,
      // where the words begin.
      const Pixels px(renderer.lastMaterialize ? renderer.lastMaterialize() : drawn, 100, 100);
      EXPECT_TRUE(near(px.at(50, 50), {1, 0, 0, 1})) << "the square, frame " << i;
      EXPECT_TRUE(near(px.atTop(10, 10), {0, 1, 0, 1})) << "the camera, frame " << i;
      EXPECT_TRUE(near(px.atTop(85, 85), {0, 0, 1, 1})) << "the words, frame " << i;
      clock.advance(0.1);
    }
  }
}

TEST(Frame, CameraWithRemovedBackdropButNoMaskIsAPlainMediaQuad) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  Layer layer = sourceLayer(camera, {0, 0, 1, 1});
  layer.backdrop = Layer::Backdrop::remove;
  layer.borderWidth = 3;
  SceneRenderer renderer{RendererServices{.frames = &store}};
  renderer.wantsPlan = true;
  renderer.render(sceneOf({layer}), false, 1920, 1080, 1);
  // Removing the backdrop needs a mask, and the store has none for this camera. The layer is then
  // not recorded as matted and goes into the plan as an ordinary media quad, border included.
  EXPECT_FALSE(renderer.matted.contains(layer.id));
  ASSERT_TRUE(renderer.lastPlan);
  ASSERT_EQ(renderer.lastPlan->quads.size(), 2u);
  EXPECT_EQ(renderer.lastPlan->quads[1].border, 3);
}

TEST(Frame, FittedCameraMediaQuadIsLetterboxed) {
  FrameStore store;
  FakeMediaClock clock;
  const PixelBufferRef buffer = cameraBuffer(1920, 1080);
  const QString camera = putCamera(store, buffer);
  // The layer is 1000 x 1000 at the top left of a 1920 x 1080 frame. Quads count y from the
  // bottom, so its rect starts at 1080 - 1000 = 80.
  Layer layer = sourceLayer(camera, {0, 0, 1000.0 / 1920, 1000.0 / 1080});
  layer.fit = Layer::Fit::fit;
  layer.cornerRadius = 20;
  SceneRenderer renderer{RendererServices{.frames = &store}};
  renderer.wantsPlan = true;
  renderer.render(sceneOf({layer}), false, 1920, 1080, 1);
  ASSERT_TRUE(renderer.lastPlan);
  ASSERT_EQ(renderer.lastPlan->quads.size(), 2u);
  const Quad& q = renderer.lastPlan->quads[1];
  const double k = 1000.0 / 1920;
  const RectF rect(0, 80, 1000, 1000);
  // Fitting 1920 x 1080 into a side of 1000 scales by 1000 / 1920, giving a height of 562.5. Half
  // of the 437.5 left over sits below the picture, which puts its lower edge at 298.75.
  const RectF letterbox(0, 80 + (1000 - 562.5) / 2, 1000, 562.5);
  EXPECT_EQ(std::get<Quad::Buffer>(q.source).buffer, buffer);
  EXPECT_EQ(q.width, 1920);
  EXPECT_EQ(q.height, 1080);
  EXPECT_NEAR(q.place.a, k, 1e-12);
  EXPECT_NEAR(q.place.d, k, 1e-12);
  EXPECT_NEAR(q.place.ty, letterbox.minY(), 1e-9);
  EXPECT_NEAR(q.clip.minY(), letterbox.minY(), 1e-9);
  EXPECT_NEAR(q.clip.height(), 562.5, 1e-9);
  ASSERT_TRUE(q.mask);
  // The mask takes the picture's height, not the layer's 1000. With the taller one, the rounded
  // corners would fall in the empty bands and the picture would show square ones.
  EXPECT_NEAR(q.mask->height(), 562.5, 1e-9) << "the mask follows the visible picture";
  EXPECT_EQ(q.radius, 20);
  EXPECT_TRUE(q.motion.isIdentity());
  (void)rect;
}

TEST(Frame, TrackedSourcesAreRecorded) {
  FrameStore store;
  FakeMediaClock clock;
  const PixelBufferRef buffer = cameraBuffer(16, 16);
  const QString camera = putCamera(store, buffer);
  SceneRenderer renderer{RendererServices{.frames = &store}};
  renderer.trackSources = true;
  renderer.render(sceneOf({sourceLayer(camera, {0, 0, 1, 1})}), false, 32, 32, 1);
  // The record outlives the render call and holds the very buffer that was drawn, until
  // clearSourcesUsed empties it.
  EXPECT_EQ(renderer.sourcesUsed.value(camera), buffer);
  renderer.clearSourcesUsed();
  EXPECT_TRUE(renderer.sourcesUsed.isEmpty());
}

}  // namespace
}  // namespace pellavo
