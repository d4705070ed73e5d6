// Program, preview and takes, and what the stage hides.

#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Each instance gets fresh random ids, so a test must write and compare the same one.
struct Three {
  StudioScene a = makeScene("A"), b = makeScene("B"), c = makeScene("C");
};

}  // namespace

// Going to a scene or taking one moves the old program to preview. Choosing the scene already on
// program changes nothing, and a take with either side empty leaves preview empty.
TEST_F(SwitcherTest, TakesFollowTheTable) {
  const Three t;
  writeScenes({t.a, t.b, t.c});
  // Each row starts with A on program and C on preview.
  const struct {
    const char* name;
    std::function<void(Switcher&)> act;
    // No value means that side is expected to be empty.
    std::optional<QUuid> program, preview;
  } rows[] = {
      {"go to B", [&](Switcher& s) { s.program().goToScene(t.b.id); }, t.b.id, t.a.id},
      {"go to program", [&](Switcher& s) { s.program().goToScene(t.a.id); }, t.a.id, t.c.id},
      {"take", [&](Switcher& s) { s.program().take(false); }, t.c.id, t.a.id},
      {"preview program", [&](Switcher& s) { s.program().setPreviewScene(t.a.id); }, t.a.id, t.c.id},
      {"preview B", [&](Switcher& s) { s.program().setPreviewScene(t.b.id); }, t.a.id, t.b.id},
      {"take without preview",
       [&](Switcher& s) {
         s.program().setPreviewSceneID(std::nullopt);
         s.program().take(false);
       },
       t.a.id, std::nullopt},
      {"take with nothing on program",
       [&](Switcher& s) {
         s.program().setProgramSceneID(std::nullopt);
         s.program().take(false);
       },
       t.c.id, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Assigning the new switcher alone would build it while the old one still lived on the same
    // timers and fakes, so the old one goes first.
    switcher.reset();
    Switcher& s = start();
    s.program().setStudioMode(true);
    s.program().setPreviewScene(t.c.id);
    row.act(s);
    EXPECT_EQ(s.program().programSceneID(), row.program);
    EXPECT_EQ(s.program().previewSceneID(), row.preview);
    // The ids alone would not show that the engine was told, so the last pushed state must carry
    // the same scene.
    EXPECT_EQ(compositor.states.back().program, s.sceneList().sceneWithID(row.program));
  }
}

TEST_F(SwitcherTest, AFadeTakeRunsForItsDurationWithTheOutgoingScene) {
  const Three t;
  writeScenes({t.a, t.b});
  Switcher& s = start();
  QSignalSpy flag(&s.program(), &ProgramPreview::isTransitioningChanged);
  // The fake clock stands still until advance(), so the take's start can be compared exactly.
  const double at = MediaClock::now();
  s.program().goToScene(t.b.id);
  EXPECT_TRUE(s.program().isTransitioning());
  // This refers into the recorder's vector, and a later push may move its elements, so the state
  // is checked before the clock moves.
  const CompositorState& state = compositor.states.back();
  EXPECT_EQ(state.previous, t.a);
  EXPECT_EQ(state.takeStarted, at);
  EXPECT_EQ(state.transition, TransitionKind::fade);
  // The fade lasts half a second: at 0.49 it still runs, at 0.50 it has ended.
  advance(0.49);
  EXPECT_TRUE(s.program().isTransitioning());
  advance(0.01);
  EXPECT_FALSE(s.program().isTransitioning());
  // One change when the take starts and one when it ends.
  EXPECT_EQ(flag.count(), 2);
  EXPECT_TRUE(services.played.empty());  // the built-in fade is silent
}

// The first take's end must not clear the flag while the second still runs.
TEST_F(SwitcherTest, OverlappingTakesEndWithTheLastOne) {
  const Three t;
  writeScenes({t.a, t.b, t.c});
  Switcher& s = start();
  s.program().goToScene(t.b.id);
  // The first take would end at 0.5 and the second, started at 0.3, ends at 0.8. The flag is
  // checked at both moments.
  advance(0.3);
  s.program().goToScene(t.c.id);
  advance(0.2);  // the first take's end
  EXPECT_TRUE(s.program().isTransitioning());
  advance(0.3);
  EXPECT_FALSE(s.program().isTransitioning());
}

TEST_F(SwitcherTest, AForcedCutIsInstantAndSilentEvenWithAKitStyle) {
  TransitionKitRun item;
  item.id = "kit.boom";
  item.hasClip = true;
  services.kits = {TransitionStyle{"kit.boom", "Boom", "", 1.0, item}};
  const Three t;
  writeScenes({t.a, t.b, t.c});
  Switcher& s = start();
  s.program().setTransitionStyle("kit.boom");
  s.program().setPreviewScene(t.b.id);
  // The forced cut overrides the kit style for this take only; the style stays chosen and plays in
  // the next one.
  s.program().take(true);
  EXPECT_EQ(compositor.states.back().transition, TransitionKind::cut);
  EXPECT_FALSE(s.program().isTransitioning());
  EXPECT_TRUE(services.played.empty());

  // A normal take plays the kit's sound at its level, unless its sound is off.
  s.program().goToScene(t.c.id);
  ASSERT_EQ(services.played.size(), 1u);
  // The gain is the 0.5 that the fake services report as the item's level.
  EXPECT_EQ(services.played[0], (std::pair<QString, float>{"kit.boom", 0.5f}));
  services.soundOn = false;
  s.program().goToScene(t.a.id);
  EXPECT_EQ(services.played.size(), 1u);

  // A cut setting makes every take instant and silent.
  services.soundOn = true;
  // The sound is on again, so the silence below can only come from the cut.
  s.program().setTransition(TransitionKind::cut);
  s.program().goToScene(t.b.id);
  EXPECT_FALSE(s.program().isTransitioning());
  EXPECT_EQ(services.played.size(), 1u);
}

TEST_F(SwitcherTest, StageHiddenIsStoredSortedAndAlwaysNotifies) {
  Switcher& s = start();
  QSignalSpy hidden(&s, &Switcher::stageHiddenChanged);
  // The second argument says whether the item shows: false adds it to the hidden set, true takes
  // it out.
  s.setStageHidden("cam:b", false);
  s.setStageHidden("B", false);
  s.setStageHidden("a", false);
  s.setStageHidden("B", false);  // already hidden: still told and written
  EXPECT_EQ(hidden.count(), 4);
  // The order is by character code, so the capital B comes before the small a, whatever order they
  // were hidden in.
  EXPECT_EQ(defaults->stringList("stageHidden"), (QStringList{"B", "a", "cam:b"}));
  s.setStageHidden("a", true);
  EXPECT_EQ(defaults->stringList("stageHidden"), (QStringList{"B", "cam:b"}));

  // While this flag is set a change stays in memory: "z" is hidden, yet the stored list keeps its
  // old content.
  s.stageHiddenTransient = true;
  s.setStageHidden("z", false);
  EXPECT_EQ(defaults->stringList("stageHidden"), (QStringList{"B", "cam:b"}));
  EXPECT_TRUE(s.stageHidden().contains("z"));
}
