// The scene editor's state in the switcher: opening, tabs, layout, motion
// previews and undo.

#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

TEST_F(SwitcherTest, TheSameEditedSceneAddsNoTabButRefreshes) {
  const StudioScene a = makeScene("A");
  writeScenes({a});
  Switcher& s = start();
  QSignalSpy tabs(&s, &Switcher::editorTabsChanged);
  const size_t pushes = compositor.states.size();
  // Scene A has been the edited scene and the only tab since start, so picking it again must not
  // open a second tab, yet the compositor still gets one fresh state.
  s.setEditingSceneID(a.id);
  EXPECT_EQ(s.editorTabs().size(), 1u);
  EXPECT_EQ(tabs.count(), 0);
  EXPECT_EQ(compositor.states.size(), pushes + 1);
}

TEST_F(SwitcherTest, MotionPreviewsEndWithTheNewestAndLastAtLeastHalfASecond) {
  Switcher& s = start();
  s.playMotionPreview(1);
  advance(0.3);
  const double second = MediaClock::now();
  // The second preview begins at 0.3 s and ends at 1.3 s; the end of the first, due at 1.0 s, must
  // not cut it short.
  s.playMotionPreview(1);
  EXPECT_EQ(compositor.states.back().editPlay, second);
  advance(0.7);  // the first preview's end
  EXPECT_EQ(s.motionPlayStart(), second);
  advance(0.3);
  EXPECT_EQ(s.motionPlayStart(), std::nullopt);
  EXPECT_EQ(compositor.states.back().editPlay, std::nullopt);

  // A length of 0.1 s is raised to 0.5 s: the preview still runs at 0.4 s and is over at 0.5 s.
  s.playMotionPreview(0.1);
  advance(0.4);
  EXPECT_TRUE(s.motionPlayStart());
  advance(0.1);
  EXPECT_FALSE(s.motionPlayStart());

  s.playMotionPreview(1);
  s.stopMotionPreview();
  EXPECT_FALSE(s.motionPlayStart());
  s.playMotionPreview(2);
  advance(1);  // the stopped preview's end does nothing
  EXPECT_TRUE(s.motionPlayStart());
}

TEST_F(SwitcherTest, UndoRestoresTheSceneBeforeAMergedDrag) {
  const Layer layer = textLayer("T", {0.1, 0.1, 0.2, 0.1});
  const StudioScene a = makeScene("A", {layer});
  writeScenes({a});
  Switcher& s = start();
  EXPECT_FALSE(s.undoOrRedo(false));  // nothing to redo
  const StudioScene before = s.sceneList().scenes()[0];
  // Ten steps, 0.4 s apart, take x from 0.1 to 0.2. They merge into one history entry, so a single
  // undo goes back to the start and a single redo to 0.2.
  for (int i = 1; i <= 10; ++i) {
    StudioScene moved = s.sceneList().scenes()[0];
    moved.layers[0].frame.x = 0.1 + i * 0.01;
    s.sceneList().updateScene(moved);
    advance(0.4);
  }
  ASSERT_TRUE(s.undoOrRedo(true));
  EXPECT_EQ(s.sceneList().scenes()[0], before);
  ASSERT_TRUE(s.undoOrRedo(false));
  EXPECT_NEAR(s.sceneList().scenes()[0].layers[0].frame.x, 0.2, 1e-12);
  EXPECT_FALSE(s.undoOrRedo(false));

  // The redo has left a step that could be undone, so the refusal here comes from having no edited
  // scene.
  s.setEditingSceneID(std::nullopt);
  EXPECT_FALSE(s.undoOrRedo(true));
}

