#include "engine/compositor/tests/CompositorTestSupport.h"

#include "engine/frames/SourceIds.h"
#include "engine/renderer/RendererServices.h"

#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo::test {
namespace {

TEST(FrameGrid, TimesLieOnTheGridStrictlyIncreasingAndSkipLateSlots) {
  struct Case {
    const char* name;
    int fps;
    std::vector<double> offsets;  // tick starts after the first, seconds
    std::vector<int64_t> expected;  // slots
  };
  const std::vector<Case> cases = {
      {"on time at 30", 30, {0, 1.0 / 30, 2.0 / 30, 3.0 / 30}, {0, 1, 2, 3}},
      {"40 ms late at 30", 30, {0, 1.0 / 30, 2.0 / 30 + 0.040}, {0, 1, 3}},
      {"repeated time at 30", 30, {0, 1.0 / 30, 1.0 / 30, 1.0 / 30}, {0, 1, 2, 3}},
      {"early tick at 30 keeps its own slot", 30, {0, 0.010, 0.020}, {0, 1, 2}},
      {"on time at 60", 60, {0, 1.0 / 60, 2.0 / 60}, {0, 1, 2}},
      {"a dropped tick at 60", 60, {0, 1.0 / 60, 3.0 / 60 + 0.002, 4.0 / 60}, {0, 1, 3, 4}},
      {"time going back at 60", 60, {0, 5.0 / 60, 2.0 / 60}, {0, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f(c.fps);
    const double t0 = 1234.5;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      const double t = f.engine->frameTime(t0 + c.offsets[i]);
      EXPECT_NEAR(t, t0 + double(c.expected[i]) / c.fps, 1e-9) << "tick " << i;
    }
  }
}

TEST(Compositor, IdleEngineDrawsTwiceASecondWithoutAuxiliaryPicturesOrActivity) {
  for (int fps : {30, 60}) {
    SCOPED_TRACE(fps);
    EngineFixture f(fps);
    CompositorState s;
    s.program = sceneNamed("program");
    s.preview = sceneNamed("preview");
    s.thumbnails = {sceneNamed("thumb")};
    f.engine->setState(s);
    f.engine->setDemand({true, false});
    f.step(fps);  // one second
    EXPECT_EQ(f.renderer->callsFor(s.program->id), 2);
    EXPECT_EQ(f.renderer->callsFor(s.preview->id), 0);
    EXPECT_EQ(f.renderer->callsFor(s.thumbnails[0].id), 0);
    EXPECT_TRUE(f.activity.empty());
    EXPECT_EQ(f.engine->activityLevel(), ProcessActivity::Level::none);
    // A portrait rendition keeps the engine at full rate, with the vertical
    // picture (the tall layout of the same scene) on every tick.
    f.portrait = true;
    f.step(2 * (fps / 30));
    int tall = 0;
    for (const auto& call : f.renderer->calls) tall += call.width == 1080 && call.height == 1920 ? 1 : 0;
    EXPECT_EQ(tall, 2 * (fps / 30));
    EXPECT_EQ(f.renderer->callsFor(s.program->id) - tall, 2 + 2 * (fps / 30));
  }
}

// The monitors refresh after every tick, also the idle ones that draw nothing.
TEST(Compositor, AfterTickHookRunsAfterEveryTick) {
  EngineFixture f(30);
  f.engine->setDemand({true, false});
  int calls = 0;
  f.engine->setAfterTick([&calls] { ++calls; });
  f.step(30);
  EXPECT_EQ(calls, 30);
  f.engine->setAfterTick({});
  f.step(3);
  EXPECT_EQ(calls, 30);
}

TEST(Compositor, ProgramEveryTickAuxiliaryPicturesAtThirtyAFrameSecond) {
  for (int fps : {30, 60}) {
    SCOPED_TRACE(fps);
    EngineFixture f(fps);
    CompositorState s;
    s.program = sceneNamed("program");
    s.preview = sceneNamed("preview");
    f.engine->setState(s);
    f.step(6);
    EXPECT_EQ(f.renderer->callsFor(s.program->id), 6);
    EXPECT_EQ(f.renderer->callsFor(s.preview->id), fps == 30 ? 6 : 3);
    EXPECT_EQ(f.engine->activityLevel(), ProcessActivity::Level::inUse);
  }
}

TEST(Compositor, ActivityFollowsQuietAndBusy) {
  EngineFixture f;
  f.step();
  f.liveEncoder = true;
  f.step();
  f.liveEncoder = false;
  f.engine->setDemand({true, false});
  f.step();
  using L = ProcessActivity::Level;
  EXPECT_EQ(f.activity, (std::vector<L>{L::inUse, L::critical, L::none}));
}

TEST(Compositor, EmptyStateGivesBlackProgramAndPreview) {
  EngineFixture f;
  f.step();
  const auto program = f.store.latest(sourceid::program);
  const auto preview = f.store.latest(sourceid::preview);
  ASSERT_TRUE(program && preview);
  for (const PixelBufferRef& b : {program->buffer, preview->buffer}) {
    EXPECT_EQ(b->width(), 1920);
    for (auto [x, y] : {std::pair{0, 0}, {960, 540}, {1919, 1079}})
      EXPECT_EQ(EngineFixture::pixel(*b, x, y), (std::array<int, 4>{0, 0, 0, 255}));
  }
  EXPECT_FALSE(f.store.latest(sourceid::edit));
  EXPECT_TRUE(f.renderer->calls.empty());
}

TEST(Compositor, StateDefaultsAndTransitionRunning) {
  const CompositorState s;
  EXPECT_FALSE(s.program || s.preview || s.editing);
  EXPECT_EQ(s.transition, TransitionKind::fade);
  EXPECT_DOUBLE_EQ(s.duration, 0.6);
  EXPECT_TRUE(s.renderPreview);
  EXPECT_EQ(s.output, OutputResolution::hd);
  CompositorState t;
  t.previous = sceneNamed("old");
  t.takeStarted = 100;
  EXPECT_TRUE(t.transitionRunning(100.5));
  EXPECT_FALSE(t.transitionRunning(100.7));  // more than `duration` in the past
  EXPECT_EQ(transitionKindFromString("cut"), TransitionKind::cut);
  EXPECT_EQ(transitionKindFromString("wipe"), std::nullopt);
}

TEST(Compositor, DemandsCompareByBothFields) {
  const CompositorDemand start;
  EXPECT_EQ(start, (CompositorDemand{false, true}));
  struct Case {
    CompositorDemand a, b;
    bool equal;
  };
  for (const Case& c : {Case{{false, true}, {false, true}, true}, Case{{true, true}, {false, true}, false},
                        Case{{false, false}, {false, true}, false}, Case{{true, false}, {true, false}, true}})
    EXPECT_EQ(c.a == c.b, c.equal);
}

TEST(Compositor, FrameRateChangeRestartsTheGrid) {
  EngineFixture f(30);
  CompositorState s;
  s.program = sceneNamed("program");
  f.engine->setState(s);
  f.step(3);
  EXPECT_EQ(f.log.last(), QStringLiteral("[birleştirici] 30 kare/sn"));
  f.fps = 60;
  f.engine->restartTimer();
  EXPECT_EQ(f.log.last(), QStringLiteral("[birleştirici] 60 kare/sn"));
  EXPECT_EQ(f.engine->fps(), 60);
  // The new grid starts at the first tick after the restart, at 1/60 steps.
  const double first = f.clock.now() + 0.004;
  EXPECT_DOUBLE_EQ(f.engine->frameTime(first), first);
  EXPECT_NEAR(f.engine->frameTime(first + 1.0 / 60), first + 1.0 / 60, 1e-9);
}

Compositor::Options threadOptions(FrameStore& store, std::vector<ProcessActivity::Level>& changes) {
  Compositor::Options o;
  o.store = &store;
  o.renderer = nullptr;
  o.activity = std::make_unique<FakeActivity>(&changes);
  o.encoders = [] { return ProgramEncoders{}; };
  o.fps = [] { return 60; };
  o.log = [](const QString&) {};
  o.threads = 1;
  return o;
}

TEST(Compositor, ThreadTicksOnTheRealClockAndStops) {
  // The real path: absolute deadlines on the monotonic clock.
  FrameStore store;
  std::vector<ProcessActivity::Level> changes;
  Compositor c(threadOptions(store, changes));
  c.start();
  EXPECT_TRUE(waitUntil([&] { return c.counters().drawn >= 3; }));
  c.stop();
  const auto drawn = c.counters().drawn;
  EXPECT_EQ(c.counters().drawn, drawn);
  EXPECT_TRUE(store.latest(sourceid::program));
}

// A thread started while a fake clock stands in (a studio a test makes) ticks
// as the fake moves and stops at once, whether the fake is far ahead of the
// machine's own clock (a sleep on that clock would last until it got there)
// or behind it (every deadline would be past, and the thread would spin).
TEST(Compositor, ThreadFollowsAFakeClockAndStopsAtOnce) {
  for (const double start : {1.0e9, 5.0}) {
    SCOPED_TRACE(start);
    FakeMediaClock clock(start);
    FrameStore store;
    std::vector<ProcessActivity::Level> changes;
    Compositor c(threadOptions(store, changes));
    c.start();
    // The first deadline is the moment of the start.
    ASSERT_TRUE(waitUntil([&] { return c.counters().ticks >= 1; }));
    for (int64_t ticks = 2; ticks <= 3; ++ticks) {
      clock.advance(1.0 / 60);
      ASSERT_TRUE(waitUntil([&] { return c.counters().ticks >= ticks; }));
      // The fake stands still again: no further tick until it moves.
      EXPECT_EQ(c.counters().ticks, ticks);
    }
    c.stop();
  }
}

}  // namespace
}  // namespace pellavo::test

namespace pellavo::test {
namespace {

TEST(ProcessActivity, WithoutASystemBusNothingIsHeldAndNothingFails) {
  // A bus address that cannot answer: the engine must run on.
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pellavo-test-bus");
  LogindActivity activity;
  activity.begin(ProcessActivity::Level::critical, QStringLiteral("Yayın ya da kayıt"));
  EXPECT_FALSE(activity.holding());
  activity.begin(ProcessActivity::Level::inUse, QStringLiteral("Görüntü kullanılıyor"));
  EXPECT_FALSE(activity.holding());
  activity.end();
}

}  // namespace
}  // namespace pellavo::test

namespace pellavo::test {
namespace {

// The studio's own scene renderer behind the engine: a scene of one shape
// over a colour background reaches "__program__" and the preview drawn.
TEST(Compositor, DrawsScenesWithTheSceneRenderer) {
  FakeMediaClock clock(500);
  FrameStore store;
  std::vector<ProcessActivity::Level> changes;
  Compositor::Options o;
  o.store = &store;
  o.activity = std::make_unique<FakeActivity>(&changes);
  o.encoders = [] { return ProgramEncoders{}; };
  o.fps = [] { return 30; };
  o.log = [](const QString&) {};
  o.threads = 2;
  Compositor engine(std::move(o));
  StudioScene scene = sceneNamed("shape");
  scene.background.kind = Background::Kind::color;
  scene.background.color = {0, 0, 1, 1};
  scene.layers.push_back(
      Layer::make(QStringLiteral("box"), LayerKind::Shape{ShapeStyle{RGBA{1, 0, 0, 1}, std::nullopt}}, {0.25, 0.25, 0.5, 0.5}));
  CompositorState s;
  s.program = scene;
  s.preview = scene;
  engine.setState(s);
  for (int i = 0; i < 3; ++i) {
    clock.advance(1.0 / 30);
    engine.tickOnce();
  }
  const auto program = store.latest(sourceid::program);
  const auto preview = store.latest(sourceid::preview);
  ASSERT_TRUE(program && preview);
  for (const auto& b : {program->buffer, preview->buffer}) {
    EXPECT_EQ(EngineFixture::pixel(*b, 960, 540), (std::array<int, 4>{0, 0, 255, 255}));  // the red box
    EXPECT_EQ(EngineFixture::pixel(*b, 100, 100), (std::array<int, 4>{255, 0, 0, 255}));  // the blue background
  }
}

}  // namespace
}  // namespace pellavo::test

namespace pellavo::test {
namespace {

PixelBufferRef solidPicture(uint8_t blue, uint8_t green, uint8_t red) {
  PixelBufferRef b = PixelBuffer::make(64, 36, PixelFormat::bgra);
  for (int y = 0; y < b->height(); ++y) {
    uint8_t* p = b->row(y);
    for (int x = 0; x < b->width(); ++x, p += 4) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
      p[3] = 255;
    }
  }
  b->setOpaque(true);
  return b;
}

// Two engines, each with a store of its own holding another picture under the
// same source: each program shows its own store's picture, whatever services
// its renderer was handed.
TEST(Compositor, ScenesShowThePicturesOfTheEnginesOwnStore) {
  FakeMediaClock clock(500);
  const QString camera = QStringLiteral("av:cam");
  FrameStore red, green;
  red.put(solidPicture(0, 0, 255), camera);
  green.put(solidPicture(0, 255, 0), camera);
  FrameStore elsewhere;
  elsewhere.put(solidPicture(255, 0, 0), camera);
  RendererServices services;
  services.frames = &elsewhere;
  std::vector<ProcessActivity::Level> changes;
  auto engineOn = [&](FrameStore& store) {
    Compositor::Options o = threadOptions(store, changes);
    o.rendererServices = &services;
    return std::make_unique<Compositor>(std::move(o));
  };
  const auto first = engineOn(red);
  const auto second = engineOn(green);
  CompositorState s;
  s.program = sceneNamed("camera");
  s.program->layers.push_back(Layer::make("camera", LayerKind::Source{camera}, {0, 0, 1, 1}));
  first->setState(s);
  second->setState(s);
  clock.advance(1.0 / 60);
  first->tickOnce();
  second->tickOnce();
  const auto a = red.latest(sourceid::program);
  const auto b = green.latest(sourceid::program);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(EngineFixture::pixel(*a->buffer, 960, 540), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(EngineFixture::pixel(*b->buffer, 960, 540), (std::array<int, 4>{0, 255, 0, 255}));
}

}  // namespace
}  // namespace pellavo::test
