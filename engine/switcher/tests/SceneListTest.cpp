// Scene list operations: names, updates with their fitting and history,
// look-ups, copies, order, deletion repairs, guest scenes and visibility.

#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

TEST_F(SwitcherTest, UniqueSceneNamesCountOnFromAFreeNumber) {
  writeScenes({makeScene("Sahne"), makeScene("Sahne 2"), makeScene("Sahne 3"), makeScene("Kamera"),
               makeScene("Kamera 1"), makeScene("Ek 0"), makeScene("Ek -4"), makeScene("Ek  7"),
               makeScene("Çok 99999999999999999999"), makeScene("Uç 9223372036854775807")});
  Switcher& s = start();
  // A last word that is a number from 2 up is a counter and is replaced; 1, 0 and -4 are part of
  // the name. "Sahne 2" drops its 2, finds 2 and 3 taken and becomes "Sahne 4", while "Kamera 1"
  // keeps its 1 and gets a 2 behind it. The name and the new number are joined by one space, so
  // "Ek  7" with its two spaces gives "Ek 8".
  const struct {
    QString given, expected;
  } cases[] = {
      {"Yeni", "Yeni"},
      {"Sahne", "Sahne 4"},
      {"Sahne 2", "Sahne 4"},
      {"Kamera", "Kamera 2"},
      {"Kamera 1", "Kamera 1 2"},
      {"Ek 0", "Ek 0 2"},
      {"Ek -4", "Ek -4 2"},
      {"Ek  7", "Ek 8"},
      // Past 64 bits, or with no room to count on, the word is not a number.
      {"Çok 99999999999999999999", "Çok 99999999999999999999 2"},
      {"Uç 9223372036854775807", "Uç 9223372036854775807 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(s.sceneList().uniqueSceneName(c.given), c.expected) << c.given.toStdString();

  // Asking for a unique name reserves nothing, so "Sahne 4" is still free here, and addScene does
  // the renaming itself.
  s.sceneList().addScene(makeScene("Sahne"));
  EXPECT_EQ(s.sceneList().scenes().back().name, "Sahne 4");
}

TEST_F(SwitcherTest, UpdatingWithTheStoredValueRecordsAndSavesNothing) {
  const StudioScene a = makeScene("A", {textLayer("Merhaba")});
  writeScenes({a});
  Switcher& s = start();
  QSignalSpy scenes(&s.sceneList(), &SceneList::scenesChanged);
  // The argument is a reference into the very list that updateScene would change. Since it equals
  // the stored scene, nothing may be signalled, saved or put in the history.
  s.sceneList().updateScene(s.sceneList().scenes()[0]);
  EXPECT_FALSE(s.sceneList().savePending());
  EXPECT_EQ(scenes.count(), 0);
  EXPECT_TRUE(s.sceneList().history().undoStack.isEmpty());

  // A scene that is not listed changes nothing, also not a guest scene.
  const StudioScene guest = makeScene("Konuk");
  s.sceneList().putGuestScene(guest);
  StudioScene renamed = guest;
  renamed.name = "Başka";
  s.sceneList().updateScene(renamed);
  EXPECT_EQ(s.sceneList().guestScenes()[0].name, "Konuk");

  StudioScene moved = s.sceneList().scenes()[0];
  moved.layers[0].frame.x = 0.3;
  s.sceneList().updateScene(moved);
  EXPECT_EQ(scenes.count(), 1);
  EXPECT_TRUE(s.sceneList().savePending());
  EXPECT_EQ(s.sceneList().history().undoStack.value(a.id).size(), 1u);
}

TEST_F(SwitcherTest, UpdatingFitsScreenLayersToTheirPictures) {
  // The frame is 960 x 540 pixels on a 1920 x 1080 canvas. Fitting it to a 1920 x 1200 picture
  // keeps its centre and its area of 518400 pixels and changes only the ratio to 1.6, which gives
  // about 911 x 569.
  Layer wide = sourceLayer("screen:wide", {0.25, 0.25, 0.5, 0.5});
  Layer nearly = sourceLayer("screen:near", {0.25, 0.25, 0.5, 0.5});
  Layer circle = sourceLayer("screen:wide", {0.25, 0.25, 0.5, 0.5});
  circle.circle = true;
  Layer noCrop = sourceLayer("screen:wide", {0.25, 0.25, 0.5, 0.5});
  // A crop of no width leaves no ratio to fit to, so the frame has to stay as it is.
  noCrop.crop = NRect{0, 0, 0, 1};
  Layer blocked = sourceLayer("screen:blocked", {0.25, 0.25, 0.5, 0.5});
  Layer missing = sourceLayer("screen:none", {0.25, 0.25, 0.5, 0.5});
  const StudioScene a = makeScene("A", {wide, nearly, circle, noCrop, blocked, missing});
  writeScenes({a});
  Switcher& s = start();
  putPicture(frames, "screen:wide", 1920, 1200);
  putPicture(frames, "screen:near", 1924, 1080);  // 0.2 % off 16:9
  // A square picture would change the 16:9 frame clearly, so an unchanged frame shows that the
  // picture of a blocked source is not used.
  putPicture(frames, "screen:blocked", 1000, 1000);
  frames.setBlocked({"screen:blocked"});
  // The frames passed in are the ones already stored, and the pictures arrived only after start.
  // The fitting alone makes the difference, so it has to come before the check for an unchanged
  // scene.
  s.sceneList().updateScene(a);
  const StudioScene& fitted = s.sceneList().scenes()[0];
  const NRect f = fitted.layers[0].frame;
  EXPECT_NEAR((f.w * 1920) / (f.h * 1080), 1.6, 1e-9);
  EXPECT_NEAR(f.w * 1920 * f.h * 1080, 960.0 * 540, 1e-6);
  EXPECT_NEAR(f.x + f.w / 2, 0.5, 1e-12);
  EXPECT_NEAR(f.y + f.h / 2, 0.5, 1e-12);
  for (size_t i = 1; i < a.layers.size(); ++i) EXPECT_EQ(fitted.layers[i].frame, a.layers[i].frame) << i;
}

TEST_F(SwitcherTest, DeletingRepairsProgramPreviewAndTheEditor) {
  const StudioScene a = makeScene("A"), b = makeScene("B"), c = makeScene("C");
  writeScenes({a, b, c});
  Switcher& s = start();
  // The second argument says whether the tile is shown, so false hides it. Deleting the scene must
  // also remove its id from the hidden set.
  s.setStageHidden(uuidText(a.id), false);
  s.setEditingSceneID(b.id);
  s.setEditingSceneID(c.id);  // tabs A, B, C
  // Going back to A makes the deleted scene the edited one, so its tab closes and the editor has
  // to choose another.
  s.setEditingSceneID(a.id);
  // A take would put the outgoing scene in `previous`, so the value from before the deletion is
  // kept to show that none ran.
  const auto previousBefore = compositor.states.back().previous;
  s.sceneList().deleteScene(a.id);
  EXPECT_EQ(s.program().programSceneID(), b.id);  // no take
  EXPECT_FALSE(s.program().isTransitioning());
  EXPECT_EQ(compositor.states.back().previous, previousBefore);
  EXPECT_FALSE(s.stageHidden().contains(uuidText(a.id)));
  EXPECT_EQ(s.editorTabs(), (std::vector<QUuid>{b.id, c.id}));
  EXPECT_EQ(s.editingSceneID(), c.id);  // the last remaining tab

  s.sceneList().deleteScene(b.id);  // on preview and program
  EXPECT_EQ(s.program().programSceneID(), c.id);
  EXPECT_EQ(s.program().previewSceneID(), c.id);

  // The only scene gone and no camera: the empty-name id, which names nothing.
  s.sceneList().deleteScene(c.id);
  EXPECT_EQ(s.program().programSceneID(), stableUUID(QString()));
  EXPECT_EQ(s.program().previewSceneID(), std::nullopt);
  EXPECT_EQ(s.editingSceneID(), std::nullopt);
  EXPECT_FALSE(s.sceneList().sceneWithID(s.program().programSceneID()));
}

TEST_F(SwitcherTest, DeletingTheOnlySceneLeavesTheFirstCameraOnProgram) {
  const StudioScene a = makeScene("A");
  writeScenes({a});
  (void)defaults->set("cameras.added", QJsonArray{"sony"});
  Switcher& s = start();
  s.sceneList().deleteScene(a.id);
  // A camera's scene is not in the list. Its id is made from the camera's id, and sceneWithID
  // finds it by that id as well.
  EXPECT_EQ(s.program().programSceneID(), stableUUID("sony"));
  EXPECT_EQ(s.sceneList().sceneWithID(s.program().programSceneID())->name, "Sony");
}

TEST_F(SwitcherTest, DuplicatesGetNewIdsAndAKopyaName) {
  Layer layer = sourceLayer("av:1");
  layer.group = QUuid::createUuid();
  StudioScene a = makeScene("A", {layer});
  a.groups.push_back(LayerGroup{*layer.group, "G", true, false});
  writeScenes({a});
  (void)defaults->set("cameras.added", QJsonArray{"gopro"});
  Switcher& s = start();
  s.sceneList().duplicateScene(a.id);
  // A camera's scene can be copied too, and its copy becomes a listed scene. The random id on the
  // next line names nothing and adds nothing, so one scene and two copies make three.
  s.sceneList().duplicateScene(stableUUID("gopro"));
  s.sceneList().duplicateScene(QUuid::createUuid());
  ASSERT_EQ(s.sceneList().scenes().size(), 3u);
  const StudioScene& copy = s.sceneList().scenes()[1];
  EXPECT_NE(copy.id, a.id);
  EXPECT_EQ(copy.name, "A kopya");
  EXPECT_NE(copy.layers[0].id, layer.id);
  // A layer points to its group by id. Layer ids are renewed but this one is kept, as a new id on
  // the layer alone would cut it off from its group.
  EXPECT_EQ(copy.layers[0].group, layer.group);
  EXPECT_EQ(copy.layers[0].frame, layer.frame);
  EXPECT_EQ(s.sceneList().scenes()[2].name, "GoPro kopya");
  EXPECT_EQ(s.program().programSceneID(), a.id);  // copies are not put anywhere
}

TEST_F(SwitcherTest, MovingScenesKeepsTheirRelativeOrder) {
  const StudioScene a = makeScene("A"), b = makeScene("B"), c = makeScene("C"), d = makeScene("D");
  // Offsets and target count in the list as it was before the move, and the target is the gap in
  // front of that index. Moving A (0) to 2 puts it in front of C, giving BACD; the moved scenes A
  // and C going to 4 end up last, still in that order.
  const struct {
    QSet<int> offsets;
    int target;
    QString order;
  } cases[] = {{{0}, 4, "BCDA"}, {{3}, 0, "DABC"}, {{0, 2}, 4, "BDAC"}, {{1, 3}, 0, "BDAC"}, {{0}, 2, "BACD"}};
  for (const auto& c0 : cases) {
    // The old switcher has to go before the file is written: it saves a pending change as it goes,
    // which would otherwise replace the scenes of this case.
    switcher.reset();
    writeScenes({a, b, c, d});
    Switcher& s = start();
    s.sceneList().moveScenes(c0.offsets, c0.target);
    QString order;
    for (const StudioScene& scene : s.sceneList().scenes()) order += scene.name;
    EXPECT_EQ(order, c0.order) << c0.target;
  }
}

TEST_F(SwitcherTest, GuestScenesStayWhileOneIsOnAir) {
  const StudioScene a = makeScene("A"), b = makeScene("B");
  writeScenes({a, b});
  Switcher& s = start();
  const StudioScene g1 = makeScene("G1"), g2 = makeScene("G2");
  s.sceneList().putGuestScene(g1);
  s.sceneList().putGuestScene(g2);
  // The same id with another name replaces the guest scene in its place, so there are still two
  // and G1b stays first.
  StudioScene g1b = g1;
  g1b.name = "G1b";
  s.sceneList().putGuestScene(g1b);
  ASSERT_EQ(s.sceneList().guestScenes().size(), 2u);
  EXPECT_EQ(s.sceneList().guestScenes()[0].name, "G1b");

  s.program().goToScene(g1.id);
  s.sceneList().dropGuestScenes();
  // Guest scenes go together or not at all: G2 is kept as well, although only G1 is on program.
  EXPECT_EQ(s.sceneList().guestScenes().size(), 2u);

  s.program().goToScene(b.id);  // program B, preview G1
  // A guest scene on preview holds nothing back, so both go and the preview needs a new scene.
  s.sceneList().dropGuestScenes();
  EXPECT_TRUE(s.sceneList().guestScenes().empty());
  EXPECT_EQ(s.program().previewSceneID(), a.id);  // the first listed scene not on program
}

TEST_F(SwitcherTest, VisibilityEditsChangeOnlyWhatDiffers) {
  Layer one = textLayer("1"), two = textLayer("2"), three = textLayer("3");
  two.visible = false;
  three.visible = false;
  three.locked = true;
  three.group = QUuid::createUuid();
  StudioScene a = makeScene("A", {one, two, three});
  a.groups.push_back(LayerGroup{*three.group, "G", false, false});
  writeScenes({a});
  Switcher& s = start();
  QSignalSpy scenes(&s.sceneList(), &SceneList::scenesChanged);

  // The group is hidden already, so hiding it again must not signal.
  s.sceneList().setGroupVisible(a.id, *three.group, false);
  EXPECT_EQ(scenes.count(), 0);
  s.sceneList().toggleLayerVisible(a.id, one.id);
  EXPECT_FALSE(s.sceneList().scenes()[0].layers[0].visible);
  s.sceneList().setLayersVisible(a.id, {one.id, two.id}, false);
  EXPECT_EQ(scenes.count(), 1);  // both already hidden
  s.sceneList().showAllLayers(a.id);
  EXPECT_EQ(scenes.count(), 5);  // the group, then three layers (the locked one too)
  EXPECT_TRUE(s.sceneList().scenes()[0].groups[0].visible);
  for (const Layer& layer : s.sceneList().scenes()[0].layers) EXPECT_TRUE(layer.visible);
  // Visibility edits change the scene and its file but leave no undo step.
  EXPECT_TRUE(s.sceneList().history().undoStack.isEmpty());

  // This lets the save of the edits above run, so that the check for a pending save speaks only
  // for the second showAllLayers.
  advance(0.5);
  s.sceneList().showAllLayers(a.id);
  EXPECT_EQ(scenes.count(), 5);
  EXPECT_FALSE(s.sceneList().savePending());
}
