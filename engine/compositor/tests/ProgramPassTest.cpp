/*
 * Checks how the program picture of a tick is made: passed through, faded, or mixed by a shader
 * transition, and then finished with the on-air layers. The first tests call the pass directly
 * through a fixture with a scripted renderer and recording fakes for the kernel, the video and the
 * tracker, so they can read both the pixels and the arguments that reached the fakes. The later
 * ones run the whole engine tick by tick and read the frames it delivers, including the tall 1080
 * × 1920 picture. Takes are placed in time by takeStarted and duration, so progress is (time −
 * takeStarted) / duration.
 */
#include "platform/picture/PictureRenderer.h"
#include "engine/compositor/ProgramPass.h"
#include "engine/compositor/tests/CompositorTestSupport.h"
#include "engine/frames/SourceIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo::test {
namespace {

constexpr int W = 32, H = 18;

// A kernel that records its calls and returns a flat colour.
struct FakeKernel {
  // Argument lists in call order. A test that renders twice compares entries 0 and 1 to see what
  // changed between frames.
  std::vector<KitKernelCall> calls;
  PictureColor color{1, 0, 1, 1};
  // When set, the kernel still records the call but hands back an empty picture, which stands for
  // a kernel that could not draw.
  bool yieldsNone = false;
  // Copies the flags into a new transition whose kernel points back at this object, so the
  // FakeKernel has to stay in place and outlive every render that uses the shader.
  std::shared_ptr<KitTransition> make(KitTransition flags = {}) {
    auto shader = std::make_shared<KitTransition>(flags);
    shader->kernel = [this](const KitKernelCall& call) {
      calls.push_back(call);
      return yieldsNone ? Picture() : Picture::color(color);
    };
    return shader;
  }
};

// Serves one fixed 8 × 8 picture and counts which entry point was used. Resetting the picture
// makes both calls return nullopt, as for a video with no decoded frame; the counters still go up.
struct FakeVideo final : KitTransitionVideo {
  std::optional<Picture> picture = Picture::color({0, 1, 0, 1}).cropped(RectF(0, 0, 8, 8));
  int live = 0, exact = 0;
  std::optional<Picture> liveFrame(double, double) override { return ++live, picture; }
  std::optional<Picture> frame(double) override { return ++exact, picture; }
};

// Logs calls as strings so that tests can count them. Optionals are logged by presence, not value:
// a wanted face without hands for the program reads "want program 1 0".
struct FakeTracking final : ProgramTracking {
  QStringList calls;
  KitMore seen;
  void want(Tracker t, std::optional<double> face, std::optional<double> hands) override {
    calls << QStringLiteral("want %1 %2 %3").arg(t == Tracker::program ? "program" : "outgoing").arg(face.has_value()).arg(hands.has_value());
  }
  void handOver() override { calls << "handOver"; }
  void feedOutgoing(const Picture&, const RectF&, double) override { calls << "feed"; }
  KitMore current(Tracker, double) override { return seen; }
  // Returns a newly made picture on each call, so its id tells a past frame from the outgoing
  // picture that fills an unused slot.
  std::optional<Picture> pastFrame(double delay, double, const RectF&) override {
    calls << QStringLiteral("past %1").arg(delay);
    return Picture::color({0, 0, 1, 1}).cropped(RectF(0, 0, W, H));
  }
};

// Member order matters: the pass is built from the renderer, the pictures and the tracking, so
// these must be declared, and thus constructed, before it.
struct PassFixture {
  FakeMediaClock clock{100};
  FakeRenderer renderer{clock};
  std::shared_ptr<PictureRenderer> pictures = std::make_shared<PictureRenderer>(WorkingSpace::srgb, 1);
  std::shared_ptr<FakeTracking> tracking = std::make_shared<FakeTracking>();
  ProgramPass pass;
  StudioScene incoming = sceneNamed("Gelen"), outgoing = sceneNamed("Giden");
  CompositorState state;

  // The default state is a one-second fade that starts at 10, so run(10.25) is a quarter of the
  // way through. Incoming is white and outgoing black, which lets the red channel show the mix.
  // Only the incoming scene has a plan, so a plan in the result must come from it.
  PassFixture(ProgramPass::Services n = {}) : pass(renderer, pictures, withTracking(std::move(n))) {
    renderer.scripts[incoming.id].color = {1, 1, 1, 1};
    renderer.scripts[outgoing.id].color = {0, 0, 0, 1};
    renderer.scripts[incoming.id].plan = QuadPlan{};
    state.program = incoming;
    state.previous = outgoing;
    state.transition = TransitionKind::fade;
    state.duration = 1;
    state.takeStarted = 10;
  }
  ProgramPass::Services withTracking(ProgramPass::Services n) {
    n.tracking = tracking;
    return n;
  }
  // Asks for a plan and a lazy render, the setup a pass-through can honour and a mix has to
  // override. No pool is given, so tests of feedback call render themselves.
  ProgramPass::Result run(double time) {
    CompositorRenderer::Setup s;
    s.wantsPlan = true;
    s.lazy = true;
    return pass.render(state, s, nullptr, time, W, H);
  }
  // Red channel (0…255) of the picture's centre pixel.
  int red(const Picture& p) {
    // The buffer is BGRA, hence index 2 for red.
    auto buffer = PixelBuffer::make(W, H, PixelFormat::bgra);
    EXPECT_TRUE(pictures->render(p, *buffer));
    return EngineFixture::pixel(*buffer, W / 2, H / 2)[2];
  }
};

TEST(ProgramPass, FadeWeightIsClampedSmoothstep) {
  // Smoothstep is p²(3 − 2p): at 0.25 that is 0.0625 × 2.5 = 0.15625. The values at −0.2 and 1.5
  // check the clamping at both ends.
  const std::pair<double, double> cases[] = {{-0.2, 0}, {0, 0}, {0.25, 0.15625}, {0.5, 0.5}, {1, 1}, {1.5, 1}};
  for (auto [p, w] : cases) EXPECT_DOUBLE_EQ(ProgramPass::fadeWeight(p), w) << p;
}

// A shader is set in all of these cases, yet it must not run, because a cut, a missing previous
// scene or an elapsed duration leaves nothing to mix. The last case puts the end of the take at p
// = 1 exactly: 11.0 already counts as over.
TEST(ProgramPass, TakesThatDoNotMixCarryThePlanAndDrawOneScene) {
  struct Case {
    const char* name;
    TransitionKind kind;
    double duration;
    bool previous;
    double time;
  };
  const Case cases[] = {
      {"cut", TransitionKind::cut, 1, true, 10.5},
      {"fade of duration 0", TransitionKind::fade, 0, true, 10.0},
      {"fade without previous", TransitionKind::fade, 1, false, 10.5},
      {"fade over", TransitionKind::fade, 1, true, 11.0},
  };
  for (const Case& c : cases) {
    PassFixture f;
    FakeKernel kernel;
    f.state.shader = kernel.make();
    f.state.transition = c.kind;
    f.state.duration = c.duration;
    if (!c.previous) f.state.previous.reset();
    const auto r = f.run(c.time);
    EXPECT_FALSE(r.mixed) << c.name;
    EXPECT_TRUE(r.plan.has_value()) << c.name;
    // Equal ids mean that the scene's picture is handed on as it is, not wrapped in another
    // drawing step.
    EXPECT_EQ(r.image.id(), r.scene.picture.id()) << c.name;
    EXPECT_EQ(f.renderer.calls.size(), 1u) << c.name;
    EXPECT_TRUE(kernel.calls.empty()) << c.name;
  }
}

TEST(ProgramPass, FadeMixesBothScenesAsPicturesWithTheClampedWeight) {
  PassFixture f;
  const auto mid = f.run(10.5);
  EXPECT_TRUE(mid.mixed);
  EXPECT_FALSE(mid.plan.has_value());
  ASSERT_EQ(f.renderer.calls.size(), 2u);
  // The fixture asks for lazy renders, but a mix needs both scenes as real pictures, so the pass
  // has to turn the flag off for both calls.
  for (const auto& call : f.renderer.calls) EXPECT_FALSE(call.setup.lazy);
  // At p = 0.5 the weight is also 0.5, and white over black gives about 128.
  EXPECT_NEAR(f.red(mid.image), 128, 2);
  // A grid frame just before the take started shows the outgoing scene only.
  EXPECT_EQ(f.red(f.run(9.9).image), 0);
  // From a scene to itself is a take like any other.
  f.state.previous = f.state.program;
  // Equal scenes must not be taken as a sign that no take is running.
  EXPECT_TRUE(f.run(10.5).mixed);
}

TEST(ProgramPass, NoProgramIsBlackOfTheRequestedSize) {
  PassFixture f;
  f.state.program.reset();
  f.state.previous.reset();
  const auto r = f.run(10);
  EXPECT_EQ(r.image.extent(), RectF(0, 0, W, H));
  EXPECT_FALSE(r.plan.has_value());
  EXPECT_EQ(f.red(r.image), 0);
  EXPECT_FALSE(f.pass.sceneName().has_value());
}

// The moments hook returns its input and the overlay hook draws a square, so a changed id can come
// only from the overlay. Turning liveOverlays off must silence the overlay hook while moments goes
// on being called.
TEST(ProgramPass, FinishReturnsTheSamePictureWhenNothingIsOnAir) {
  int moments = 0, overlays = 0;
  ProgramPass::Services n;
  n.moments = [&](const Picture& p, const std::optional<QString>& name, double, int, int) {
    ++moments;
    EXPECT_EQ(name, std::optional<QString>("Gelen"));
    return p;
  };
  n.liveOverlay = [&](const Picture& p, double, int, int) {
    ++overlays;
    return Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 4, 4)).compositedOver(p);
  };
  PassFixture bare;
  const Picture picture = bare.run(12).image;
  EXPECT_EQ(bare.pass.finish(picture, 12, W, H).id(), picture.id());

  PassFixture f(n);
  // Needed for its effect on the pass: finish receives no scene, so the name "Gelen" expected by
  // the moments hook is the one left by this render.
  f.run(12);
  EXPECT_NE(f.pass.finish(picture, 12, W, H).id(), picture.id());
  EXPECT_EQ(moments, 1);
  EXPECT_EQ(overlays, 1);
  f.pass.liveOverlays = false;
  EXPECT_EQ(f.pass.finish(picture, 12, W, H).id(), picture.id());
  EXPECT_EQ(moments, 2);
  EXPECT_EQ(overlays, 1);
}

// The argument list as letters: I picture, f number, v vector (with its size).
std::string signature(const KitKernelCall& call) {
  std::string s;
  for (const KitArgument& a : call.arguments) {
    if (std::holds_alternative<Picture>(a)) s += 'I';
    if (std::holds_alternative<float>(a)) s += 'f';
    // The size follows the letter, so an empty vector is visible as v0 rather than missing from
    // the string.
    if (auto* v = std::get_if<std::vector<float>>(&a)) s += 'v' + std::to_string(v->size());
  }
  return s;
}

TEST(KitTransition, ArgumentListsFollowTheShaderFlags) {
  // One tracking record takes 15 arguments. Extended shaders get two in a row, one for each of the
  // two scenes.
  const std::string more = "v2v2v2fv2v2fv2v2v2v2ffff";
  struct Case {
    const char* name;
    KitTransition flags;
    std::string expected;
  };
  auto flags = [](auto set) {
    // Starts from the default flags, so a case turns on just what its setter names.
    KitTransition k;
    set(k);
    return k;
  };
  const Case cases[] = {
      {"plain", {}, "IIIv2ffv4"},
      {"extended", flags([](KitTransition& k) { k.extended = true; }), "IIIIIIv2ffv4" + more + more},
      {"video", flags([](KitTransition& k) { k.usesVideo = true; }), "IIIIv2ffv4"},
      {"set", flags([](KitTransition& k) { k.takesSet = true; }), "IIIv2ffv4v4v4v4v4"},
      {"text", flags([](KitTransition& k) { k.usesText = true; }), "IIIv2ffv4IIv0v0v0"},
      {"all", flags([](KitTransition& k) { k.extended = k.usesVideo = k.takesSet = k.usesText = true; }),
       "IIIIIIIv2ffv4" + more + more + "v4v4v4v4IIv0v0v0"},
  };
  for (const Case& c : cases) {
    PassFixture f;
    FakeKernel kernel;
    f.state.shader = kernel.make(c.flags);
    f.state.shaderVideo = std::make_shared<FakeVideo>();
    // This fixture has no textAtlas service. The text arguments must still be there, as two
    // pictures and three empty vectors, so that the list keeps its length.
    f.state.shaderText = KitTextValue{"merhaba", "Sans", 40};
    f.state.shaderSet = {1, 2, 3, 4, 5};
    const auto r = f.run(10.25);
    ASSERT_EQ(kernel.calls.size(), 1u) << c.name;
    const KitKernelCall& call = kernel.calls[0];
    EXPECT_EQ(signature(call), c.expected) << c.name;
    // p is linear and e is seconds since the take started.
    const size_t images = signature(call).find('v');
    EXPECT_FLOAT_EQ(std::get<float>(call.arguments[images + 1]), 0.25f) << c.name;
    EXPECT_FLOAT_EQ(std::get<float>(call.arguments[images + 2]), 0.25f) << c.name;
    EXPECT_TRUE(r.outgoing.has_value()) << c.name;
    EXPECT_FALSE(r.plan.has_value()) << c.name;
    // The video frame's index reads the video's extent; pictures before the text read the whole frame.
    if (c.flags.usesVideo) {
      // The video picture comes after the three base pictures and, for extended shaders, after the
      // three past frames as well.
      const int videoIndex = c.flags.extended ? 6 : 3;
      EXPECT_EQ(call.region(videoIndex, RectF(0, 0, W, H)), RectF(0, 0, 8, 8)) << c.name;
    }
    // A small requested area still asks for the full frame, since a kernel may sample far from the
    // pixel it writes.
    EXPECT_EQ(call.region(0, RectF(1, 1, 2, 2)), RectF(0, 0, W, H)) << c.name;
    EXPECT_EQ(call.extent, RectF(0, 0, W, H));
  }
}

// The kernel reads the layout strip among its numbers; a strip sent as a
// picture leaves it none, and it draws no characters.
TEST(KitTransition, TheTextLayoutStripReachesTheKernelAsNumbers) {
  ProgramPass::Services n;
  n.textAtlas = [](const QString& text, const QString&, double, int) {
    ProgramPass::TextAtlas a;
    a.glyphs = a.soft = Picture::color({1, 1, 1, 1}).cropped(RectF(0, 0, 16, 8));
    // Four numbers per character: "ab" gives eight, which is the v8 in the expected signature.
    a.layout.assign(4 * size_t(text.size()), 1.f);
    a.info = {float(text.size()), 1, 1, 1};
    a.more = {0, 0, 0, 0};
    return a;
  };
  PassFixture f(n);
  FakeKernel kernel;
  KitTransition flags;
  flags.usesText = true;
  f.state.shader = kernel.make(flags);
  f.state.shaderText = KitTextValue{"ab", "Sans", 40};
  f.run(10.25);
  ASSERT_EQ(kernel.calls.size(), 1u);
  // The region callback below counts pictures alone. The first glyph picture is argument 7 in this
  // list but picture 3, after the three base pictures.
  EXPECT_EQ(signature(kernel.calls[0]), "IIIv2ffv4IIv8v4v4");
  // The glyph pictures read their own extent.
  EXPECT_EQ(kernel.calls[0].region(3, RectF(0, 0, W, H)), RectF(0, 0, 16, 8));
}

// The fallback depends on the reason. Before the take has progressed, or while its video has no
// frame, the outgoing scene stays up and the kernel is not called. A kernel that ran and gave
// nothing falls through to the incoming scene.
TEST(KitTransition, EdgesShowTheOutgoingOrTheSceneWithoutRunningTheKernel) {
  struct Case {
    const char* name;
    double time;
    bool video, videoFrame, kernelNone;
    int expectedRed;  // outgoing 0, incoming 255
    size_t kernelCalls;
  };
  const Case cases[] = {
      {"p below 0", 9.9, false, false, false, 0, 0},
      {"p exactly 0", 10.0, false, false, false, 0, 0},
      {"video not decoded", 10.5, true, false, false, 0, 0},
      {"kernel yields none", 10.5, false, false, true, 255, 1},
  };
  for (const Case& c : cases) {
    PassFixture f;
    FakeKernel kernel;
    kernel.yieldsNone = c.kernelNone;
    KitTransition flags;
    flags.usesVideo = c.video;
    f.state.shader = kernel.make(flags);
    auto video = std::make_shared<FakeVideo>();
    // Without a picture both video calls return nullopt, which makes the pass hold the outgoing
    // scene at p = 0.5.
    if (!c.videoFrame) video->picture.reset();
    f.state.shaderVideo = video;
    const auto r = f.run(c.time);
    EXPECT_EQ(f.red(r.image), c.expectedRed) << c.name;
    EXPECT_EQ(kernel.calls.size(), c.kernelCalls) << c.name;
  }
}

TEST(KitTransition, FeedbackGetsTheOutgoingFirstThenTheFrozenFrameOfTheSameTake) {
  PassFixture f;
  FakeKernel kernel;
  KitTransition flags;
  flags.feedback = true;
  f.state.shader = kernel.make(flags);
  // Feedback needs the finished frame kept in a pixel buffer for the next render, so this test
  // passes a pool where the fixture passes none.
  auto pool = PixelBufferPool::create(W, H, PixelFormat::bgra);
  CompositorRenderer::Setup s;
  const auto first = f.pass.render(f.state, s, pool.get(), 10.2, W, H);
  ASSERT_TRUE(first.image.buffer());
  f.pass.render(f.state, s, pool.get(), 10.3, W, H);
  ASSERT_EQ(kernel.calls.size(), 2u);
  EXPECT_EQ(std::get<Picture>(kernel.calls[0].arguments[2]).id(), first.outgoing->id());
  // Compared by buffer rather than id: the second frame must read the very pixels that the first
  // one returned.
  EXPECT_EQ(std::get<Picture>(kernel.calls[1].arguments[2]).buffer(), first.image.buffer());
  // A new take starts again from the outgoing picture.
  f.state.takeStarted = 20;
  const auto next = f.pass.render(f.state, s, pool.get(), 20.2, W, H);
  EXPECT_EQ(std::get<Picture>(kernel.calls[2].arguments[2]).id(), next.outgoing->id());
}

TEST(KitTransition, LiveTrackingHandsOverOncePerTakeAndReadsPastFrames) {
  PassFixture f;
  FakeKernel kernel;
  KitTransition flags;
  flags.extended = flags.needsFace = flags.needsPast = true;
  f.state.shader = kernel.make(flags);
  // Two of three past slots have an entry: a track whose delay runs from 0.5 to 1.5 over the first
  // second, and an absent one. The third slot has no entry at all.
  f.state.shaderPast = {KitPastTrack{{{0, 0.5}, {1, 1.5}}}, std::nullopt};
  f.tracking->seen.faceOn = 1;
  f.run(10.5);
  f.run(10.6);
  EXPECT_EQ(f.tracking->calls.count("handOver"), 1);
  // Handing over belongs to the start of a take, while the outgoing picture is fed to its tracker
  // on both frames.
  EXPECT_EQ(f.tracking->calls.count("feed"), 2);
  EXPECT_TRUE(f.tracking->calls.contains("want program 1 0"));
  EXPECT_TRUE(f.tracking->calls.contains("want outgoing 1 0"));
  EXPECT_TRUE(f.tracking->calls.contains("past 1"));  // halfway between 0.5 and 1.5
  EXPECT_TRUE(f.tracking->calls.contains("past 0"));  // an absent track
  const KitKernelCall& call = kernel.calls[0];
  // Two past frames from the history, the third missing one is the outgoing picture.
  const Picture outgoingPicture = std::get<Picture>(call.arguments[0]);
  EXPECT_NE(std::get<Picture>(call.arguments[3]).id(), outgoingPicture.id());
  EXPECT_EQ(std::get<Picture>(call.arguments[5]).id(), outgoingPicture.id());
  // The tracked records, not the neutral one: faceOn is the 7th vector argument.
  const size_t faceOn = 6 + 4 + 6;
  EXPECT_FLOAT_EQ(std::get<float>(call.arguments[faceOn]), 1.f);
}

// With live tracking off, the tracker's faceOn of 1 must not show up anywhere, and the past slots
// fall back to the outgoing picture. With real-time video off, the frame comes from the exact call
// instead of the live one.
TEST(KitTransition, OfflineExtendedShaderTouchesNoTrackerAndPassesTheNeutralRecord) {
  PassFixture f;
  f.pass.liveTracking = false;
  f.pass.realTimeVideo = false;
  FakeKernel kernel;
  KitTransition flags;
  flags.extended = flags.needsFace = flags.needsHands = flags.needsPast = flags.usesVideo = true;
  f.state.shader = kernel.make(flags);
  auto video = std::make_shared<FakeVideo>();
  f.state.shaderVideo = video;
  f.tracking->seen.faceOn = 1;
  f.run(10.5);
  EXPECT_TRUE(f.tracking->calls.isEmpty());
  EXPECT_EQ(video->exact, 1);
  EXPECT_EQ(video->live, 0);
  ASSERT_EQ(kernel.calls.size(), 1u);
  const auto& args = kernel.calls[0].arguments;
  const Picture out = std::get<Picture>(args[0]);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(std::get<Picture>(args[i]).id(), out.id());
  // Seven pictures here, the video included, and four base arguments put the first record at 11.
  // The second starts 15 arguments later, at 26, and faceOn is entry 6 in both.
  const size_t firstMore = 7 + 4;
  for (size_t record : {firstMore, firstMore + 15}) {
    EXPECT_EQ(std::get<std::vector<float>>(args[record]), (std::vector<float>{0.44f, 0.42f}));
    EXPECT_FLOAT_EQ(std::get<float>(args[record + 6]), 0.f);
  }
}

TEST(KitTransition, KeyframeTracksAndSettingsAndText) {
  const KitPastTrack track{{{1, 10}, {3, 30, KitTrack::Ease::linear}}};
  // The value holds before the first key and after the last. Between them, e = 2 is halfway from 1
  // to 3 and so gives 20. A single key acts as a constant, and an empty track gives 0.
  const std::pair<double, double> values[] = {{0, 10}, {1, 10}, {2, 20}, {3, 30}, {9, 30}};
  for (auto [e, v] : values) EXPECT_DOUBLE_EQ(kit::trackValue(track, e), v) << e;
  EXPECT_DOUBLE_EQ(kit::trackValue(KitPastTrack{{{5, 7}}}, 0), 7);
  EXPECT_DOUBLE_EQ(kit::trackValue(KitPastTrack{}, 1), 0);

  // Settings are packed by fours into a fixed four vectors, padded with zeros: five numbers become
  // {1,2,3,4}, {5,0,0,0} and two zero vectors.
  const auto vectors = kit::shaderVectors({1, 2, 3, 4, 5});
  ASSERT_EQ(vectors.size(), 4u);
  EXPECT_EQ(std::get<std::vector<float>>(vectors[1]), (std::vector<float>{5, 0, 0, 0}));
  EXPECT_EQ(std::get<std::vector<float>>(vectors[3]), (std::vector<float>{0, 0, 0, 0}));

  // Blank text resolves to the trimmed scene name, or to nothing when there is no scene. Real text
  // is cut to 32 characters, here from 40.
  KitTextValue text{"  ", "Sans", 40, false, true};
  EXPECT_EQ(kit::resolvedText(text, QString(" Sahne 1\n")), "Sahne 1");
  EXPECT_EQ(kit::resolvedText(text, std::nullopt), "");
  text.text = QString(40, 'a');
  EXPECT_EQ(kit::resolvedText(text, std::nullopt).size(), 32);
}

TEST(ProgramPassInEngine, NoProgramIsBlackWithTheOnAirLayersOver) {
  ProgramPass::Services n;
  n.liveOverlay = [](const Picture& p, double, int, int) {
    return Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 8, 8)).compositedOver(p);
  };
  // No state is set on this engine, so it ticks without a program and the overlay is drawn over
  // plain black.
  EngineFixture f(30, {}, n);
  PixelBufferRef seen;
  f.subscribed.push_back("pass");
  f.engine->subscribe("pass", [&](const ProgramFrame& frame) { seen = frame.buffer; });
  f.step();
  ASSERT_TRUE(seen);
  // Picture space grows upwards: the overlay's square is at the bottom left.
  EXPECT_EQ(EngineFixture::pixel(*seen, 2, seen->height() - 3)[2], 255);
  // The opposite corner, top right, lies outside the 8 × 8 square and must be opaque black.
  EXPECT_EQ(EngineFixture::pixel(*seen, seen->width() - 2, 2), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(ProgramPassInEngine, AFadeIsDrawnMixedAndACutThroughThePlan) {
  EngineFixture f;
  const StudioScene a = sceneNamed("A"), b = sceneNamed("B");
  f.renderer->scripts[a.id].color = {0, 0, 0, 1};
  f.renderer->scripts[b.id].color = {1, 1, 1, 1};
  Quad quad;
  quad.source = Quad::Solid{{1, 1, 1, 1}};
  quad.clip = RectF(0, 0, 1920, 1080);
  f.renderer->scripts[b.id].plan = QuadPlan{{quad}};
  PixelBufferRef seen;
  f.subscribed.push_back("fade");
  f.engine->subscribe("fade", [&](const ProgramFrame& frame) { seen = frame.buffer; });
  CompositorState s;
  s.program = b;
  s.previous = a;
  s.transition = TransitionKind::fade;
  s.duration = 1;
  // The step moves the clock on by 1/30 s before drawing, so this start time puts the tick at p =
  // 0.5.
  s.takeStarted = f.clock.now() + 1.0 / 30 - 0.5;
  f.engine->setState(s);
  f.step();
  ASSERT_TRUE(seen);
  const int mid = EngineFixture::pixel(*seen, 10, 10)[2];
  EXPECT_GT(mid, 60);
  EXPECT_LT(mid, 200);
  // Scene B has a plan that covers the frame, but a mix is made from pictures, so the planned path
  // must stay unused.
  EXPECT_EQ(f.engine->counters().planned, 0);

  s.transition = TransitionKind::cut;
  f.engine->setState(s);
  f.step();
  EXPECT_EQ(EngineFixture::pixel(*seen, 10, 10)[2], 255);
}

}  // namespace
}  // namespace pellavo::test

namespace pellavo::test {
namespace {

// Tells tall renders from the others by size alone, since the same scene is also drawn wide.
int tallCalls(const FakeRenderer& r) {
  int n = 0;
  for (const auto& call : r.calls) n += call.width == 1080 && call.height == 1920 ? 1 : 0;
  return n;
}

// The cadence is relative to 30 pictures a second. Sixty ticks last two seconds at 30 fps and one
// at 60 fps, so cadence 1 gives 60 and 30 pictures, and cadence 3 gives 20 and 10. Low power
// halves the full rate. In portrait the tall picture is drawn on all 60 ticks, whatever the
// cadence or power mode.
TEST(VerticalPicture, CadenceAtThirtyAndSixtyWithLowPowerAndPortrait) {
  struct Case {
    const char* name;
    int fps, cadence;
    bool lowPower, portrait;
    int expected;  // tall pictures in 60 ticks
  };
  const Case cases[] = {
      {"no vertical output", 30, 0, false, false, 0},   {"full at 30", 30, 1, false, false, 60},
      {"full at 60", 60, 1, false, false, 30},          {"full in low power", 30, 1, true, false, 30},
      {"preview at 30", 30, 3, false, false, 20},       {"preview at 60", 60, 3, false, false, 10},
      {"portrait at 60", 60, 0, false, true, 60},       {"portrait in low power", 30, 3, true, true, 60},
  };
  for (const Case& c : cases) {
    CompositorServices n;
    n.verticalCadence = [&](double) { return c.cadence; };
    n.forcedLowPower = [&] { return c.lowPower; };
    EngineFixture f(c.fps, n);
    f.portrait = c.portrait;
    CompositorState s;
    s.program = sceneNamed("program");
    s.renderPreview = false;
    f.engine->setState(s);
    f.engine->setDemand({false, false});
    f.step(60);
    EXPECT_EQ(tallCalls(*f.renderer), c.expected) << c.name;
  }
}

TEST(VerticalPicture, PortraitGoesToTheStoreAndTheLiveEncoderAndFadesToo) {
  EngineFixture f;
  f.portrait = true;
  f.liveEncoder = true;
  const StudioScene a = sceneNamed("A"), b = sceneNamed("B");
  f.renderer->scripts[a.id].color = {0, 0, 0, 1};
  f.renderer->scripts[b.id].color = {1, 1, 1, 1};
  CompositorState s;
  s.program = b;
  s.previous = a;
  s.duration = 1;
  // Puts the single tick halfway through the fade, so a mid grey proves that the tall picture
  // mixes both scenes.
  s.takeStarted = f.clock.now() + 1.0 / 30 - 0.5;
  f.engine->setState(s);
  f.step();
  const auto latest = f.store.latest(sourceid::vertical);
  const PixelBufferRef tall = latest ? latest->buffer : nullptr;
  ASSERT_TRUE(tall);
  EXPECT_GT(tall->height(), tall->width());
  const int mid = EngineFixture::pixel(*tall, 10, 10)[2];
  EXPECT_GT(mid, 60);
  EXPECT_LT(mid, 200);
  int portraitPushes = 0;
  // The encoder may also receive wide frames, so portrait ones are picked out by shape. One tick
  // must push exactly one.
  for (const auto& call : f.encoderCalls) portraitPushes += call.buffer->height() > call.buffer->width() ? 1 : 0;
  EXPECT_EQ(portraitPushes, 1);
}

TEST(VerticalPicture, NoProgramIsBlackWithTheTallOnAirLayers) {
  ProgramPass::Services tallLayers;
  tallLayers.liveOverlay = [](const Picture& p, double, int w, int h) {
    // The tall pass must call its overlay with the tall size, not with that of the wide program.
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 1920);
    return Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 8, 8)).compositedOver(p);
  };
  CompositorServices n;
  n.verticalCadence = [](double) { return 1; };
  EngineFixture f(30, n);
  // The fixture has no parameter for the tall layers; a second engine shares its clock.
  Compositor::Options o;
  auto renderer = std::make_unique<FakeRenderer>(f.clock);
  o.renderer = std::move(renderer);
  o.store = &f.store;
  o.activity = std::make_unique<FakeActivity>(&f.activity);
  o.fps = [] { return 30; };
  o.log = [](const QString&) {};
  o.threads = 2;
  o.perf = false;
  o.neighbours = n;
  o.verticalPass = tallLayers;
  o.encoders = [] { return ProgramEncoders{}; };
  // The engine points into the fixture's store, clock and activity. It is declared after the
  // fixture and so is destroyed first, while these still exist.
  Compositor engine(std::move(o));
  engine.restartTimer();
  engine.setDemand({false, false});
  // The shared clock moves one frame period after the timer restarts and before the tick is run by
  // hand, so the tick falls on the next frame.
  f.clock.advance(1.0 / 30);
  engine.tickOnce();
  const auto latest = f.store.latest(sourceid::vertical);
  const PixelBufferRef tall = latest ? latest->buffer : nullptr;
  ASSERT_TRUE(tall);
  // Buffer rows run downwards, so the overlay's square at the picture origin is found near the
  // last row.
  EXPECT_EQ(EngineFixture::pixel(*tall, 2, tall->height() - 3)[2], 255);
  EXPECT_EQ(EngineFixture::pixel(*tall, 500, 500), (std::array<int, 4>{0, 0, 0, 255}));
}

}  // namespace
}  // namespace pellavo::test
