// The navigation beside a switcher on fakes: opening the editor, the
// in-place text edit, the canvas view and the section, and what each of them
// hands the switcher's picture.

#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

TEST_F(SwitcherTest, OpeningTheEditorWithoutScenesOpensItEmpty) {
  writeScenesBytes("[]");
  Switcher& s = start();
  s.sceneList().setScenes({});
  s.setEditingSceneID(std::nullopt);
  // No id is passed and there is no edited or listed scene to fall back on, yet the editor must
  // still open.
  Navigation::of(s).editScene();
  EXPECT_TRUE(Navigation::of(s).isEditing());
  EXPECT_EQ(s.editingSceneID(), std::nullopt);
}

TEST_F(SwitcherTest, EditingACameraSceneMakesAListedSceneOnProgram) {
  const StudioScene a = makeScene("A");
  writeScenes({a});
  (void)defaults->set("cameras.added", QJsonArray{"sony"});
  Switcher& s = start();
  Navigation::of(s).editScene(stableUUID("sony"));
  // The same camera id again makes a second scene: the list grows from A to A, Sony and Sony 2.
  Navigation::of(s).editScene(stableUUID("sony"));
  ASSERT_EQ(s.sceneList().scenes().size(), 3u);
  EXPECT_EQ(s.sceneList().scenes()[1].name, "Sony");
  EXPECT_EQ(s.sceneList().scenes()[2].name, "Sony 2");
  EXPECT_EQ(s.sceneList().scenes()[2].layers[0].kind, LayerKind(LayerKind::Source{"sony"}));
  // The listed scene gets an id of its own; the camera's stable id goes on naming the camera's own
  // scene.
  EXPECT_NE(s.sceneList().scenes()[2].id, stableUUID("sony"));
  EXPECT_EQ(s.program().programSceneID(), s.sceneList().scenes()[2].id);
  EXPECT_EQ(s.editingSceneID(), s.sceneList().scenes()[2].id);
  EXPECT_FALSE(s.program().isTransitioning());  // a plain cut, no take
  EXPECT_TRUE(Navigation::of(s).isEditing());
}

TEST_F(SwitcherTest, TheTallLayoutEndsAnInPlaceEditAndResetsTheCanvas) {
  Switcher& s = start();
  const QUuid text = QUuid::createUuid();
  Navigation::of(s).setInlineTextLayerID(text);
  Navigation::of(s).setCanvasZoom(2);
  Navigation::of(s).setCanvasPan(QSizeF(10, 5));
  // Choosing the wide layout leaves the text edit alone; only the canvas view starts afresh.
  s.setEditVertical(false);
  EXPECT_EQ(Navigation::of(s).inlineTextLayerID(), text);
  s.setEditVertical(true);
  EXPECT_EQ(Navigation::of(s).inlineTextLayerID(), std::nullopt);
  EXPECT_EQ(Navigation::of(s).canvasZoom(), 1);
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(0, 0));
  // The last state handed to the compositor must carry the tall layout too, not just the
  // navigation's own fields.
  EXPECT_TRUE(compositor.states.back().editVertical);
  Navigation::of(s).setInlineTextLayerID(text);
  Navigation::of(s).setCanvasZoom(3);
  s.setEditVertical(true);  // already true: still ends the edit and resets
  EXPECT_EQ(Navigation::of(s).inlineTextLayerID(), std::nullopt);
  EXPECT_EQ(Navigation::of(s).canvasZoom(), 1);
}

TEST_F(SwitcherTest, SelectionAndHoverNotifyOnlyOnChange) {
  Switcher& s = start();
  QSignalSpy selection(&s, &Switcher::selectionChanged);
  QSignalSpy section(&Navigation::of(s), &Navigation::sectionChanged);
  const QUuid id = QUuid::createUuid();
  s.selectLayer(id);
  // Selects what selectLayer has already selected, so the count stays at one.
  s.setSelection({id});
  EXPECT_EQ(selection.count(), 1);
  s.selectLayer(std::nullopt);
  EXPECT_TRUE(s.selection().isEmpty());
  const size_t pushes = compositor.states.size();
  // Stage is the section at the start, so setSection returns before it signals or pushes
  // thumbnails.
  Navigation::of(s).setSection(AppSection::stage);
  EXPECT_EQ(compositor.states.size(), pushes);
  Navigation::of(s).setSection(AppSection::audio);
  EXPECT_EQ(section.count(), 1);
  // Stage and audio both ask for the stage's own list, yet the change of section still hands over
  // one new state.
  EXPECT_EQ(compositor.states.size(), pushes + 1);
}

TEST_F(SwitcherTest, ThumbnailsAreAllScenesOnlyOnTheScenesPageWithTheEditorClosed) {
  const StudioScene a = makeScene("A"), b = makeScene("B"), c = makeScene("C");
  writeScenes({a, b, c});
  Switcher& s = start();
  // Hiding c from the stage makes the two lists differ: a and b on the stage, all three in the
  // library.
  s.setStageHidden(uuidText(c.id), false);
  EXPECT_EQ(compositor.states.back().thumbnails, (std::vector<StudioScene>{a, b}));
  Navigation::of(s).setSection(AppSection::scenes);
  EXPECT_EQ(compositor.states.back().thumbnails, (std::vector<StudioScene>{a, b, c}));
  // The section is still scenes here; the open editor alone brings the stage's list back.
  Navigation::of(s).setIsEditing(true);
  EXPECT_EQ(compositor.states.back().thumbnails, (std::vector<StudioScene>{a, b}));

  // A guest scene reaches program but never the thumbnails.
  const StudioScene guest = makeScene("Konuk");
  s.sceneList().putGuestScene(guest);
  s.program().goToScene(guest.id);
  EXPECT_EQ(compositor.states.back().program, guest);
  // Two is still a and b: c is hidden from the stage and the guest is not counted.
  EXPECT_EQ(compositor.states.back().thumbnails.size(), 2u);
}

TEST_F(SwitcherTest, AnInPlaceTextEditIsHiddenOnlyInTheEditedPicture) {
  const Layer text = textLayer("Merhaba");
  const StudioScene a = makeScene("A", {text});
  writeScenes({a});
  Switcher& s = start();
  Navigation::of(s).setInlineTextLayerID(text.id);
  // Taken after the edit begins, so that it is the state which that call pushed.
  const CompositorState& state = compositor.states.back();
  // Must hold before the next line reads through the optional.
  ASSERT_TRUE(state.editing);
  EXPECT_FALSE(state.editing->layers[0].visible);
  EXPECT_TRUE(state.program->layers[0].visible);
  // The layer is hidden in the editing copy alone; the scene in the list keeps it visible, so
  // ending the edit has nothing to restore there.
  EXPECT_TRUE(s.sceneList().scenes()[0].layers[0].visible);
}
