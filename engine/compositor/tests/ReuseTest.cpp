// A tick whose picture cannot differ from the last one hands on the very same
// program buffer (same serial); anything that may change the picture draws a
// new one.

#include "engine/compositor/tests/CompositorTestSupport.h"

#include "engine/compositor/ColorKernels.h"
#include "engine/compositor/SceneRendererSource.h"
#include "platform/picture/BandWorkers.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/SceneRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo::test {
namespace {

// The change runs between the second and third tick, on the fixture and on the test's own copy of
// the state, so a case can alter the renderer's script, the engine or the state. newPicture is the
// answer expected for both the serial and the buffer's identity.
struct ReuseCase {
  const char* name;
  std::function<void(EngineFixture&, CompositorState&)> change;
  bool newPicture;
};

// Puts `scene` on program with a static key, draws two ticks, applies the
// change, draws one more, and compares the program buffers.
TEST(ProgramReuse, WhatMakesANewPicture) {
  // Both flags live outside the loop because the case lambdas and the service callbacks hold
  // references to them. A case flips a flag and the next tick sees it, without rebuilding the
  // engine.
  bool onAir = false;
  bool lowPower = false;
  // Off air it returns the picture it was given, so the overlay adds nothing and a still scene can
  // be kept. On air it lays an 8 by 8 red square over it.
  auto air = [&](const Picture& p, double, int, int) {
    return onAir ? Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 8, 8)).compositedOver(p) : p;
  };
  const ReuseCase cases[] = {
      {"nothing changed", [](EngineFixture&, CompositorState&) {}, false},
      {"the scene's key changed (an edit, the clock's minute)",
       [](EngineFixture& f, CompositorState& s) { f.renderer->scripts[s.program->id].staticKey = "k2"; }, true},
      {"the scene became live (a camera, motion, an audio-reactive look)",
       [](EngineFixture& f, CompositorState& s) { f.renderer->scripts[s.program->id].staticKey.reset(); }, true},
      {"another scene on program",
       [](EngineFixture& f, CompositorState& s) {
         // Scripts are looked up by scene id, so the new scene needs a key of its own. Without one
         // it would count as live, and the case would pass for that reason instead of for the
         // change of scene.
         s.program = sceneNamed("other");
         f.renderer->scripts[s.program->id].staticKey = "k9";
       },
       true},
      {"the output size", [](EngineFixture&, CompositorState& s) { s.output = OutputResolution::qhd; }, true},
      {"a fade starts",
       [](EngineFixture& f, CompositorState& s) {
         s.previous = sceneNamed("before");
         s.transition = TransitionKind::fade;
         s.duration = 0.6;
         // The take starts a thirtieth of a second ahead of the clock and lasts 0.6 s, which is 18
         // such steps, so the single tick that follows cannot fall after the end of the fade.
         s.takeStarted = f.clock.now() + 1.0 / 30;
       },
       true},
      {"a finished take long ago",
       [](EngineFixture& f, CompositorState& s) {
         s.previous = sceneNamed("before");
         s.transition = TransitionKind::fade;
         s.duration = 0.6;
         // With a duration of 0.6 s this take ended 9.4 s ago. The state still names a previous
         // scene and a transition, and those leftovers alone must not cost a new picture.
         s.takeStarted = f.clock.now() - 10;
       },
       false},
      {"something goes on air", [&](EngineFixture&, CompositorState&) { onAir = true; }, true},
      {"low power", [&](EngineFixture&, CompositorState&) { lowPower = true; }, true},
      {"a subscriber tracks the sources the scene used",
       [](EngineFixture& f, CompositorState&) {
         // The subscriber ignores its frames and no pixel changes here; a new picture is expected
         // merely because someone has begun to listen.
         f.subscribed.push_back("reuse.sources");
         f.engine->subscribe("reuse.sources", [](const ProgramFrame&) {});
       },
       true},
  };
  for (const ReuseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left a flag set, and the engine built below would then start on air
    // or in low power, with no change left to observe.
    onAir = lowPower = false;
    CompositorServices neighbours;
    neighbours.forcedLowPower = [&] { return lowPower; };
    ProgramPass::Services pass;
    pass.liveOverlay = air;
    EngineFixture f(30, neighbours, pass);
    CompositorState s;
    s.program = sceneNamed("still");
    f.renderer->scripts[s.program->id].staticKey = "k1";
    f.engine->setState(s);
    // The first tick draws the scene and the second can already reuse it, so the comparison starts
    // from a settled picture.
    f.step(2);
    const auto before = f.store.latest(sourceid::program);
    ASSERT_TRUE(before);
    // Copied as a number, because before and after may share one buffer, and comparing that
    // buffer's serial with itself would prove nothing.
    const uint64_t serial = before->buffer->serial();
    c.change(f, s);
    // Cases that touch only a script or a flag hand over the same state again, so "nothing
    // changed" also shows that setting an equal state does not force a redraw.
    f.engine->setState(s);
    f.step();
    const auto after = f.store.latest(sourceid::program);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->buffer->serial() != serial, c.newPicture);
    EXPECT_EQ(after->buffer != before->buffer, c.newPicture);
    EXPECT_GT(after->time, before->time) << "re-stamped in the store either way";
  }
}

// Fills a small BGRA picture with one blue level. On a little-endian machine 0xFF000000 | 200 lies
// in memory as 200, 0, 0, 255, which is why the tests read the camera's level from channel 0. Rows
// are fetched one at a time, so nothing is assumed about padding between them.
PixelBufferRef solidCamera(uint8_t blue) {
  PixelBufferRef b = PixelBuffer::make(64, 36, PixelFormat::bgra);
  for (int y = 0; y < b->height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->row(y));
    std::fill(row, row + b->width(), 0xFF000000u | blue);
  }
  // True of this picture, since the fill gives every pixel an alpha of 255.
  b->setOpaque(true);
  return b;
}

// Through the real scene renderer: a camera that sent nothing new since the
// last tick leaves the program as it was; its next picture makes a new one.
TEST(ProgramReuse, ACameraPictureIsTheOnlyNewsOfACameraScene) {
  // Declared before the fixture, which comes to own the renderer whose callback refers to this
  // store. Locals are destroyed in reverse order, so the store outlives that callback.
  FrameStore cameras;
  auto scenes = std::make_unique<SceneRenderer>(RendererServices{});
  scenes->sourceFrames = [&cameras](const QString& id) {
    const auto f = cameras.latest(id);
    return f ? f->buffer : nullptr;
  };
  EngineFixture f(30, {}, {}, std::make_unique<SceneRendererSource>(std::move(scenes)));
  CompositorState s;
  s.program = sceneNamed("camera");
  // On a 1920 by 1080 program the camera fills the frame and the band covers x 96 to 864, y 864 to
  // 972. The probe at (960, 300) therefore sees only the camera, and the one at (400, 900) sees
  // the band.
  s.program->layers.push_back(Layer::make("camera", LayerKind::Source{QStringLiteral("av:cam")}, {0, 0, 1, 1}));
  s.program->layers.push_back(
      Layer::make("band", LayerKind::Shape{ShapeStyle{{1, 1, 1, 1}, std::nullopt}}, {0.05, 0.8, 0.4, 0.1}));
  cameras.put(solidCamera(200), QStringLiteral("av:cam"));
  f.engine->setState(s);
  f.step(2);
  const PixelBufferRef first = f.store.latest(sourceid::program)->buffer;
  const uint64_t serial = first->serial();
  EXPECT_NEAR(EngineFixture::pixel(*first, 960, 300)[0], 200, 2);
  f.step(3);
  const PixelBufferRef kept = f.store.latest(sourceid::program)->buffer;
  EXPECT_EQ(kept, first);
  EXPECT_EQ(kept->serial(), serial);
  // The three ticks without a new camera picture must all count. The second of the two opening
  // ticks may add one more, hence "at least".
  EXPECT_GE(f.engine->counters().reused, 3);

  cameras.put(solidCamera(90), QStringLiteral("av:cam"));
  f.step();
  const PixelBufferRef next = f.store.latest(sourceid::program)->buffer;
  EXPECT_NE(next->serial(), serial);
  EXPECT_NEAR(EngineFixture::pixel(*next, 960, 300)[0], 90, 2);
  EXPECT_EQ(EngineFixture::pixel(*next, 400, 900), (std::array<int, 4>{255, 255, 255, 255})) << "the band over it";
}

// The program's memory comes round again holding a picture of some frames
// ago: a camera that sent a new picture since is drawn again there, the band
// over it and the scene around it stay, and a layer moved leaves no trace
// where it was. The glows' average, worked out again only where the program
// changed, is the average of the whole program.
TEST(ProgramReuse, AProgramMemoryHeldFromFramesAgoShowsTheNewestPictures) {
  FrameStore cameras;
  auto scenes = std::make_unique<SceneRenderer>(RendererServices{});
  scenes->sourceFrames = [&cameras](const QString& id) {
    const auto f = cameras.latest(id);
    return f ? f->buffer : nullptr;
  };
  CompositorServices n;
  n.ambientWanted = [] { return true; };
  std::vector<uint8_t> glow;  // the last average the glows were given
  // Copies just the 4 * width bytes of pixels in each row, leaving out any padding, so the bytes
  // can be compared directly with the expected average built below.
  n.ambient = [&](const PixelBuffer& b) {
    glow.clear();
    for (int y = 0; y < b.height(); ++y) glow.insert(glow.end(), b.row(y), b.row(y) + 4 * b.width());
  };
  // Averages the whole program from scratch on one thread and asks for byte equality, so a region
  // wrongly skipped by the engine's partial update shows up as a difference.
  const auto glowIsTheProgramsAverage = [&](const PixelBuffer& program) {
    auto whole = PixelBuffer::make(48, colorkernels::ambientRows(program.width(), program.height()), PixelFormat::bgra);
    EXPECT_TRUE(colorkernels::ambientAverage(program, *whole, BandWorkers::forThreads(1)));
    std::vector<uint8_t> expected;
    for (int y = 0; y < whole->height(); ++y) expected.insert(expected.end(), whole->row(y), whole->row(y) + 4 * 48);
    return glow == expected;
  };
  // The counter value last seen. The glows are compared only on a tick that raised it, because on
  // other ticks they still hold the average of an earlier program.
  int averages = 0;
  EngineFixture f(30, n, {}, std::make_unique<SceneRendererSource>(std::move(scenes)));
  CompositorState s;
  s.program = sceneNamed("camera");
  s.program->background.kind = Background::Kind::color;
  s.program->background.color = {0, 0.5, 0, 1};
  // In pixels the camera covers x 192 to 960, y 324 to 756, and the band x 96 to 1824, y 486 to
  // 594. So (400, 400) is camera, (400, 540) is band over camera, and (1500, 100) is bare
  // background.
  s.program->layers.push_back(Layer::make("camera", LayerKind::Source{QStringLiteral("av:cam")}, {0.1, 0.3, 0.4, 0.4}));
  s.program->layers.push_back(
      Layer::make("band", LayerKind::Shape{ShapeStyle{{1, 1, 1, 1}, std::nullopt}}, {0.05, 0.45, 0.9, 0.1}));
  f.engine->setState(s);
  std::vector<PixelBufferRef> held;  // as a monitor and the encoders hold frames for a while
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // Levels run from 20 to 229, within a byte. Neighbouring frames differ by 19 against a
    // tolerance of 2, so a picture even one frame old fails the check.
    const uint8_t blue = static_cast<uint8_t>(20 + 19 * i);
    cameras.put(solidCamera(blue), QStringLiteral("av:cam"));
    f.step();
    const PixelBufferRef program = f.store.latest(sourceid::program)->buffer;
    EXPECT_NEAR(EngineFixture::pixel(*program, 400, 400)[0], blue, 2) << "the camera";
    EXPECT_EQ(EngineFixture::pixel(*program, 400, 540), (std::array<int, 4>{255, 255, 255, 255})) << "the band";
    EXPECT_EQ(EngineFixture::pixel(*program, 1500, 100), (std::array<int, 4>{0, 128, 0, 255})) << "the scene";
    // Holding the last three programs keeps their memory from being drawn into, so a buffer comes
    // back only after several newer pictures have gone by.
    held.push_back(program);
    if (held.size() > 3) held.erase(held.begin());
    if (f.engine->counters().ambientAverages > averages) {
      averages = int(f.engine->counters().ambientAverages);
      EXPECT_TRUE(glowIsTheProgramsAverage(*program)) << "the glows' average";
    }
  }
  // Averages from the kept one onwards, a new camera picture every frame.
  int checked = 0;
  for (int i = 0; i < 36; ++i) {
    cameras.put(solidCamera(static_cast<uint8_t>(7 * i)), QStringLiteral("av:cam"));
    f.step();
    if (f.engine->counters().ambientAverages == averages) continue;
    averages = int(f.engine->counters().ambientAverages);
    ++checked;
    EXPECT_TRUE(glowIsTheProgramsAverage(*f.store.latest(sourceid::program)->buffer)) << "the glows' average, " << i;
  }
  // Without this the loop could pass having compared nothing, since ticks without a new average
  // are skipped.
  EXPECT_GE(checked, 2);
  // The camera now covers x 960 to 1728, so (400, 400) must show background and (1200, 400) the
  // camera. Several ticks follow because each older buffer that comes round may still hold the
  // camera in its former place.
  s.program->layers[0].frame = {0.5, 0.3, 0.4, 0.4};
  f.engine->setState(s);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    cameras.put(solidCamera(static_cast<uint8_t>(30 + i)), QStringLiteral("av:cam"));
    f.step();
    const PixelBufferRef program = f.store.latest(sourceid::program)->buffer;
    EXPECT_EQ(EngineFixture::pixel(*program, 400, 400), (std::array<int, 4>{0, 128, 0, 255})) << "where it was";
    EXPECT_NEAR(EngineFixture::pixel(*program, 1200, 400)[0], 30 + i, 2) << "where it is";
  }
}

// A reused tick counts as drawn too: of four ticks the first makes the picture and the other three
// reuse it, giving drawn 4 and reused 3. The encoder calls share a buffer while their times keep
// rising.
TEST(ProgramReuse, AnUnchangedProgramIsCountedAndKeepsItsEncoderPicture) {
  EngineFixture f;
  f.liveEncoder = true;
  CompositorState s;
  s.program = sceneNamed("still");
  f.renderer->scripts[s.program->id].staticKey = "k1";
  f.engine->setState(s);
  f.step(4);
  const auto counters = f.engine->counters();
  EXPECT_EQ(counters.drawn, 4);
  EXPECT_EQ(counters.reused, 3);
  // The encoders still get a frame every tick, the one converted picture.
  ASSERT_EQ(f.encoderCalls.size(), 4u);
  EXPECT_EQ(f.encoderCalls[1].buffer, f.encoderCalls[3].buffer);
  EXPECT_LT(f.encoderCalls[2].time, f.encoderCalls[3].time);
}

// With no scene there is no static key to go by, yet the black picture must still be kept from
// tick to tick, and it must be opaque black.
TEST(ProgramReuse, TheBlackProgramOfAnEmptyStateIsReused) {
  EngineFixture f;
  f.engine->setState(CompositorState{});
  f.step();
  const PixelBufferRef first = f.store.latest(sourceid::program)->buffer;
  f.step(3);
  EXPECT_EQ(f.store.latest(sourceid::program)->buffer, first);
  EXPECT_EQ(EngineFixture::pixel(*first, 5, 5), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(ProgramReuse, OnAirLayersGoOverTheKeptSceneAndLeaveIt) {
  bool onAir = false;
  ProgramPass::Services pass;
  pass.liveOverlay = [&](const Picture& p, double, int, int) {
    return onAir ? Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 8, 8)).compositedOver(p) : p;
  };
  EngineFixture f(30, {}, pass);
  CompositorState s;
  s.program = sceneNamed("still");
  f.renderer->scripts[s.program->id].staticKey = "k1";
  f.engine->setState(s);
  f.step();
  const PixelBufferRef bare = f.store.latest(sourceid::program)->buffer;
  // The baseline for the count at the end: two ticks on air and one off air follow, each asking
  // the renderer once, hence renders + 3.
  const int renders = f.renderer->callsFor(s.program->id);
  onAir = true;
  f.step(2);
  const PixelBufferRef aired = f.store.latest(sourceid::program)->buffer;
  ASSERT_NE(aired, bare);
  // The overlay's square sits at the picture's origin, which is the bottom left, while pixel rows
  // count from the top. Row height - 3 is therefore inside it. Red reads as 0, 0, 255, 255 in BGRA
  // order.
  EXPECT_EQ(EngineFixture::pixel(*aired, 2, aired->height() - 3), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(EngineFixture::pixel(*aired, 100, 100), EngineFixture::pixel(*bare, 100, 100)) << "the scene beneath";
  onAir = false;
  f.step();
  // Getting the same buffer back, with the scene's own colour where the square had been, shows
  // that the overlay was drawn into other memory and not onto the kept scene.
  EXPECT_EQ(f.store.latest(sourceid::program)->buffer, bare) << "the kept scene again, as it was";
  EXPECT_EQ(EngineFixture::pixel(*bare, 2, bare->height() - 3), (std::array<int, 4>{153, 102, 51, 255}));
  EXPECT_EQ(f.renderer->callsFor(s.program->id), renders + 3) << "the scene is still asked each tick";
}

// The monitors ask whether anything is on air over the program scene, so a
// notice about the scene never covers what plays over it.
TEST(ProgramReuse, TheEngineSaysWhetherOnAirLayersDrewOverTheScene) {
  struct Case {
    const char* name;
    std::function<void(EngineFixture&, CompositorState&)> setUp;
  };
  const Case cases[] = {
      {"a kept still scene",
       [](EngineFixture& f, CompositorState& s) {
         s.program = sceneNamed("still");
         f.renderer->scripts[s.program->id].staticKey = "k1";
       }},
      {"a live scene", [](EngineFixture&, CompositorState& s) { s.program = sceneNamed("live"); }},
      {"no scene at all", [](EngineFixture&, CompositorState&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool onAir = false;
    ProgramPass::Services pass;
    // Uses the moments hook where the tests above use liveOverlay, so the engine's answer is
    // checked for this kind of layer as well.
    pass.moments = [&](const Picture& p, const std::optional<QString>&, double, int, int) {
      return onAir ? Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 8, 8)).compositedOver(p) : p;
    };
    EngineFixture f(30, {}, pass);
    CompositorState s;
    c.setUp(f, s);
    f.engine->setState(s);
    f.step(2);
    EXPECT_FALSE(f.engine->programOnAir());
    onAir = true;
    f.step();
    EXPECT_TRUE(f.engine->programOnAir());
    f.step();
    // Nothing changed since the last tick, so an answer worked out only when something new appears
    // would be lost here.
    EXPECT_TRUE(f.engine->programOnAir()) << "and on the next tick over the same scene";
    onAir = false;
    f.step();
    EXPECT_FALSE(f.engine->programOnAir());
  }
}

// The output is larger than full HD, so the virtual camera needs a scaled picture of its own. That
// picture must last as long as the program does, and be replaced once the key changes. No new
// setState is needed for that, as the renderer's script is consulted on each tick.
TEST(ProgramReuse, TheVirtualCameraAboveFullHDIsScaledOncePerNewProgram) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("still");
  s.output = OutputResolution::qhd;
  f.renderer->scripts[s.program->id].staticKey = "k1";
  f.engine->setState(s);
  f.step();
  const PixelBufferRef vcam = f.store.latest(sourceid::vcam)->buffer;
  f.step(2);
  EXPECT_EQ(f.store.latest(sourceid::vcam)->buffer, vcam);
  f.renderer->scripts[s.program->id].staticKey = "k2";
  f.step();
  EXPECT_NE(f.store.latest(sourceid::vcam)->buffer, vcam);
}

TEST(PreviewReuse, APreviewOfTheProgramSceneIsTheProgramPictureWhenItIsTheSceneAlone) {
  struct Case {
    const char* name;
    bool sameScene;
    bool onAir;
    OutputResolution output;
    bool shared;
  };
  // Sharing needs all three conditions at once: the same scene, nothing on air over it, and a
  // program of the preview's size. Each later row breaks exactly one of them.
  const Case cases[] = {
      {"same scene", true, false, OutputResolution::hd, true},
      {"another scene", false, false, OutputResolution::hd, false},
      {"something on air over the program", true, true, OutputResolution::hd, false},
      {"a program of another size", true, false, OutputResolution::qhd, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramPass::Services pass;
    pass.liveOverlay = [&](const Picture& p, double, int, int) {
      return c.onAir ? Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 8, 8)).compositedOver(p) : p;
    };
    EngineFixture f(30, {}, pass);
    CompositorState s;
    s.program = sceneNamed("live");  // no static key: drawn every tick
    s.preview = c.sameScene ? s.program : sceneNamed("next");
    s.output = c.output;
    f.engine->setState(s);
    f.step(2);
    const auto program = f.store.latest(sourceid::program);
    const auto preview = f.store.latest(sourceid::preview);
    ASSERT_TRUE(program && preview);
    EXPECT_EQ(program->buffer == preview->buffer, c.shared);
    EXPECT_EQ(preview->buffer->width(), 1920);
    // A second render of the scene for the preview only when it is not shared.
    EXPECT_EQ(f.renderer->callsFor(s.program->id), c.shared ? 2 : (c.sameScene ? 4 : 2));
  }
}

}  // namespace
}  // namespace pellavo::test
