/*
 * Checks where a program picture goes once it is drawn: to the frame store, the virtual camera,
 * subscribers, encoders, the page's program face and the glows. Most tests set a state, step the
 * fixture and read counts, buffers or pixels straight after, which relies on a tick finishing its
 * deliveries before it returns. Buffers are often compared by identity, to tell a shared picture
 * from a copy. Callbacks write to locals of the test, so these must outlive the ticks that use
 * them.
 */
#include "engine/compositor/tests/CompositorTestSupport.h"

#include "engine/frames/SourceIds.h"

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

TEST(Delivery, WithoutSubscribersNoFrameButTheProgramIsStored) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("program");
  f.engine->setState(s);
  f.step();
  ASSERT_FALSE(f.renderer->calls.empty());
  EXPECT_FALSE(f.renderer->calls.front().setup.trackSources);  // nobody pays for the sources map
  const auto program = f.store.latest(sourceid::program);
  ASSERT_TRUE(program);
  // The fake's default colour (0.2, 0.4, 0.6) times 255 is red 51, green 102 and blue 153, read
  // here in B, G, R, A order.
  EXPECT_EQ(EngineFixture::pixel(*program->buffer, 10, 10), (std::array<int, 4>{153, 102, 51, 255}));
}

TEST(Delivery, SubscribersGetTheFrameWithItsSourcesAndState) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("program");
  f.engine->setState(s);
  std::vector<ProgramFrame> frames;
  f.engine->subscribe("test.frames", [&](const ProgramFrame& frame) { frames.push_back(frame); });
  f.subscribed.push_back("test.frames");
  f.step(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].state, s);
  // The fake reports this source only when `trackSources` is set, so finding it shows that a
  // subscriber alone turns tracking on.
  EXPECT_EQ(frames[0].sources.value("test.source"), f.renderer->sourceBuffer);
  EXPECT_FALSE(frames[0].lowPower);
  EXPECT_NEAR(frames[1].time - frames[0].time, 1.0 / 30, 1e-9);
  // The subscriber holds the very buffer that is in the store, not a copy, so a handler must not
  // write into it.
  EXPECT_EQ(frames[1].buffer, f.store.latest(sourceid::program)->buffer);
  // No encoder is on here: having a subscriber is enough to raise the level to critical.
  EXPECT_EQ(f.engine->activityLevel(), ProcessActivity::Level::critical);
}

TEST(Delivery, VirtualCameraIsTheProgramBufferOnlyAtFullHD) {
  struct Case {
    OutputResolution output;
    bool same;
    int programWidth;
  };
  for (const Case& c : {Case{OutputResolution::hd, true, 1920}, Case{OutputResolution::qhd, false, 2560},
                        Case{OutputResolution::uhd, false, 3840}}) {
    SCOPED_TRACE(c.programWidth);
    EngineFixture f;
    CompositorState s;
    s.program = sceneNamed("program");
    s.output = c.output;
    f.engine->setState(s);
    f.step(2);
    const auto program = f.store.latest(sourceid::program);
    const auto vcam = f.store.latest(sourceid::vcam);
    ASSERT_TRUE(program && vcam);
    EXPECT_EQ(program->buffer->width(), c.programWidth);
    // At full HD one buffer serves both sources. Above it the camera has a picture of its own,
    // which stays at 1920 by 1080 whatever the program's size.
    EXPECT_EQ(vcam->buffer == program->buffer, c.same);
    EXPECT_EQ(vcam->buffer->width(), 1920);
    EXPECT_EQ(vcam->buffer->height(), 1080);
    EXPECT_EQ(EngineFixture::pixel(*vcam->buffer, 960, 540), (std::array<int, 4>{153, 102, 51, 255}));
  }
}

TEST(Delivery, VirtualCameraAboveFullHDTwiceASecondWithoutDemand) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("program");
  s.output = OutputResolution::uhd;
  f.engine->setState(s);
  f.engine->setDemand({false, false});
  int changes = 0;
  PixelBufferRef last;
  // Thirty ticks at the default 30 frames a second make one second, so two changes mean two new
  // camera pictures a second.
  for (int i = 0; i < 30; ++i) {
    f.step();
    const auto vcam = f.store.latest(sourceid::vcam);
    // Counts by buffer identity, because the flat colour makes every picture's pixels alike. Ticks
    // before the first camera picture are passed over.
    if (vcam && vcam->buffer != last) ++changes;
    if (vcam) last = vcam->buffer;
  }
  EXPECT_EQ(changes, 2);
}

TEST(Delivery, BothEncodersGetTheSameVideoRangeCopyLiveFirst) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("program");
  f.engine->setState(s);
  f.liveEncoder = f.recordingEncoder = true;
  f.step();
  ASSERT_EQ(f.encoderCalls.size(), 2u);
  EXPECT_EQ(f.encoderCalls[0].name, "live");
  EXPECT_EQ(f.encoderCalls[1].name, "recording");
  // The same buffer for both means the conversion from BGRA to NV12 is shared rather than done
  // once per encoder.
  EXPECT_EQ(f.encoderCalls[0].buffer, f.encoderCalls[1].buffer);
  EXPECT_EQ(f.encoderCalls[0].time, f.encoderCalls[1].time);
  const PixelBuffer& nv12 = *f.encoderCalls[0].buffer;
  EXPECT_EQ(nv12.format(), PixelFormat::nv12Video);
  EXPECT_EQ(nv12.tags().matrix, ColorMatrix::bt709);
  EXPECT_EQ(nv12.width(), 1920);
  // The frame store keeps the BGRA picture.
  EXPECT_EQ(f.store.latest(sourceid::program)->buffer->format(), PixelFormat::bgra);
}

TEST(Delivery, HandlerRegisteredDuringATickStartsOnTheNext) {
  EngineFixture f;
  int late = 0;
  bool added = false;
  f.engine->subscribe("test.first", [&](const ProgramFrame&) {
    // The exchange lets only the first delivery subscribe. Without it each tick would register
    // "test.late" again while the handlers are being run.
    if (!std::exchange(added, true)) f.engine->subscribe("test.late", [&](const ProgramFrame&) { ++late; });
  });
  f.subscribed = {"test.first", "test.late"};
  f.step();
  EXPECT_EQ(late, 0);
  f.step();
  EXPECT_EQ(late, 1);
}

TEST(Delivery, AKeyHoldsOneHandlerAndRemovalLeavesOthers) {
  EngineFixture f;
  int first = 0, second = 0, lab = 0;
  f.engine->subscribe("take", [&](const ProgramFrame&) { ++first; });
  f.engine->subscribe("take", [&](const ProgramFrame&) { ++second; });
  f.engine->subscribe("lab", [&](const ProgramFrame&) { ++lab; });
  f.subscribed = {"take", "lab"};
  f.step();
  f.engine->unsubscribe("take");
  f.step();
  // The second "take" replaced this handler before any tick ran, so it was never called. The
  // second handler heard one tick before its removal, and "lab" heard both.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(lab, 2);
}

// Subscribers are their engine's own: a lab's engine beside the studio's hands
// the studio's none of its frames. A handler may leave from inside its own
// engine's delivery, and hears no more.
TEST(Delivery, SubscribersAreTheirEnginesOwnAndMayLeaveFromInsideADelivery) {
  EngineFixture studio;
  int studioFrames = 0;
  studio.engine->subscribe("cover", [&](const ProgramFrame&) { ++studioFrames; });
  EngineFixture lab;  // its clock is the one that moves from here on
  int labFrames = 0;
  lab.engine->subscribe("lab", [&](const ProgramFrame&) {
    ++labFrames;
    lab.engine->unsubscribe("lab");  // does not wait for the delivery it is part of
  });
  lab.step(2);
  // Two ticks ran but only the first was heard, since the handler removed itself during it.
  EXPECT_EQ(labFrames, 1);
  EXPECT_EQ(studioFrames, 0);
}

TEST(Delivery, ProgramFacesAreNotFedWhileThePageViewIsShown) {
  bool shown = false;
  int fed = 0;
  CompositorServices n;
  // Asked again as the engine runs, so changing `shown` between steps takes effect without a new
  // state.
  n.pageShown = [&] { return shown; };
  n.programFace = [&](const PixelBufferRef&, double) { ++fed; };
  EngineFixture f(30, n);
  f.step();
  shown = true;
  f.step();
  // The first tick feeds the face while the page is hidden; the second adds nothing.
  EXPECT_EQ(fed, 1);
}

// The glows get the program's small average every twelfth frame slot at 30
// and at 60 frames a second, and nothing while no glow is on screen.
TEST(Delivery, GlowsGetTheProgramsAverageAFewTimesASecondWhileShown) {
  for (const int fps : {30, 60}) {
    SCOPED_TRACE(fps);
    bool wanted = true;
    std::vector<std::array<int, 4>> averages;
    std::vector<std::pair<int, int>> sizes;
    CompositorServices n;
    n.ambientWanted = [&] { return wanted; };
    n.ambient = [&](const PixelBuffer& b) {
      sizes.emplace_back(b.width(), b.height());
      averages.push_back(EngineFixture::pixel(b, 10, 10));
    };
    EngineFixture f(fps, n);
    CompositorState state;
    state.program = sceneNamed("program");
    f.engine->setState(state);
    f.step(fps * 2);
    // Two seconds hold five spans of 0.4 s: one average in 12 ticks at 30 (60 / 12) and one in 24
    // at 60 (120 / 24).
    ASSERT_EQ(averages.size(), 5u) << "every 0.4 s of frames";
    // A fortieth of 1920 by 1080 on each side, so the shape of the picture is kept.
    EXPECT_EQ(sizes.front(), std::make_pair(48, 27));
    // The fake renderer's flat colour (0.2, 0.4, 0.6) in blue, green, red order.
    EXPECT_NEAR(averages.front()[0], 153, 1);
    EXPECT_NEAR(averages.front()[1], 102, 1);
    EXPECT_NEAR(averages.front()[2], 51, 1);
    wanted = false;
    f.step(fps * 2);
    EXPECT_EQ(averages.size(), 5u) << "no glow on screen, no work";
  }
}

// A still program hands on the same picture tick after tick; its average is
// worked out once and given to the glows again, until the picture changes.
TEST(Delivery, AStillProgramsGlowAverageIsWorkedOutOnce) {
  int published = 0;
  CompositorServices n;
  n.ambientWanted = [] { return true; };
  n.ambient = [&](const PixelBuffer& b) {
    ++published;
    EXPECT_NEAR(EngineFixture::pixel(b, 10, 10)[0], 153, 1) << "the kept average is the picture's";
  };
  EngineFixture f(30, n);
  CompositorState state;
  state.program = sceneNamed("still");
  // The key marks the scene's picture as unchanged for as long as the key stays the same; the
  // colour itself plays no part.
  f.renderer->scripts[state.program->id].staticKey = QStringLiteral("k1");
  f.engine->setState(state);
  f.step(60);
  // Sixty ticks reach five due slots. All five are published, yet the counter below shows a single
  // average behind them.
  EXPECT_EQ(published, 5);
  EXPECT_EQ(f.engine->counters().ambientAverages, 1);
  f.renderer->scripts[state.program->id].staticKey = QStringLiteral("k2");
  // Twelve ticks hold exactly one due slot, so the new key costs one more average.
  f.step(12);
  EXPECT_EQ(f.engine->counters().ambientAverages, 2) << "a new picture is averaged again";
  f.renderer->scripts[state.program->id].staticKey.reset();
  // With no key nothing can be kept: the two due slots in 24 ticks each cost an average, taking
  // the counter from 2 to 4.
  f.step(24);
  EXPECT_EQ(f.engine->counters().ambientAverages, 4) << "a moving scene is averaged every time";
}

}  // namespace
}  // namespace pellavo::test
