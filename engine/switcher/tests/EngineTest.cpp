// The switcher driving the real frame engine and scene renderer: program
// pictures frame by frame across a cut and a fade.

#include "engine/switcher/tests/SteppedEngine.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include "engine/compositor/Compositor.h"
#include "engine/frames/SourceIds.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

StudioScene plain(const QString& name, RGBA color) {
  StudioScene scene = makeScene(name);
  scene.background.kind = Background::Kind::color;
  scene.background.color = color;
  return scene;
}

}  // namespace

class EngineTest : public SwitcherTest {
 protected:
  EngineTest() {
    engine = std::make_unique<Compositor>(steppedEngineOptions(frames, 160, 90));
    link = std::make_unique<SteppedEngine>(*engine);
    compositorLink = link.get();
  }
  ~EngineTest() override {
    switcher.reset();  // it still holds the link
  }

  // One frame period later: the switcher's timers, then one engine tick.
  ProgramFrame frame() {
    advance(1.0 / 30);
    engine->tickOnce();
    ProgramFrame f;
    auto stored = frames.latest(sourceid::program);
    EXPECT_TRUE(stored && stored->buffer);
    if (stored) f.buffer = stored->buffer;
    f.time = MediaClock::now();
    f.state = engine->state();
    return f;
  }
  static std::array<int, 4> centre(const ProgramFrame& f) {
    const uint8_t* p = f.buffer->row(45) + 4 * 80;
    return {p[0], p[1], p[2], p[3]};
  }

  std::unique_ptr<Compositor> engine;
  std::unique_ptr<SteppedEngine> link;
};

TEST_F(EngineTest, ProgramPicturesFollowACutAndAFadeFrameByFrame) {
  const StudioScene red = plain("Kırmızı", RGBA{1, 0, 0, 1});
  const StudioScene blue = plain("Mavi", RGBA{0, 0, 1, 1});
  writeScenes({red, blue});
  Switcher& s = start();
  s.program().setStudioMode(true);
  const std::array<int, 4> kRed{0, 0, 255, 255}, kBlue{255, 0, 0, 255};

  for (int i = 0; i < 3; ++i) EXPECT_EQ(centre(frame()), kRed) << i;

  // A cut: the very next frame is the preview scene, with no transition running.
  s.program().take(true);
  EXPECT_EQ(s.program().previewSceneID(), red.id);
  ProgramFrame cut = frame();
  EXPECT_EQ(centre(cut), kBlue);
  EXPECT_FALSE(cut.state.transitionRunning(cut.time) && cut.state.transition == TransitionKind::fade);
  EXPECT_FALSE(s.program().isTransitioning());

  // A fade of 0.5 s: fifteen frames with the outgoing scene in `previous`,
  // then the new scene alone.
  s.program().setTransitionStyle("fade");
  ASSERT_EQ(s.program().duration(), 0.5);
  s.program().take(false);
  EXPECT_TRUE(s.program().isTransitioning());
  int running = 0;
  for (int i = 0; i < 20; ++i) {
    ProgramFrame f = frame();
    ASSERT_TRUE(f.state.program);
    EXPECT_EQ(f.state.program->id, red.id);
    if (f.state.transitionRunning(f.time)) {
      ++running;
      EXPECT_EQ(f.state.previous->id, blue.id);
      EXPECT_EQ(f.state.transition, TransitionKind::fade);
    } else {
      EXPECT_EQ(centre(f), kRed) << i;
    }
  }
  // The frames inside the half second after the take; the one at exactly
  // 0.5 s may fall either side of it in floating point.
  EXPECT_GE(running, 14);
  EXPECT_LE(running, 15);
  EXPECT_FALSE(s.program().isTransitioning());
}
