// The editing operations on a real switcher over a scene file: turning,
// locks, grouping, select all, duplicating and moving in the tall layout.

#include "engine/sceneedits/EditorServices.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "engine/vertical/VerticalLayout.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

Layer named(const QString& name, NRect frame = {0.4, 0.4, 0.2, 0.2}) {
  return Layer::make(name, LayerKind::Shape{}, frame);
}

// Layer ids are new in each scene, so the tests reach layers through ids by name and read them
// back from the switcher rather than keeping references into a scene.
class EditingOperationsTest : public SwitcherTest {
 protected:
  // A, B, C, D in scene order, B and C in group G; the scene is open in the editor.
  Switcher& open(std::vector<LayerGroup> extraGroups = {}) {
    StudioScene scene = makeScene("S", {named("A"), named("B"), named("C"), named("D", {0.1, 0.1, 0.2, 0.2})});
    g = LayerGroup{QUuid::createUuid(), QStringLiteral("G"), true, false};
    scene.groups = {g};
    for (const LayerGroup& extra : extraGroups) scene.groups.push_back(extra);
    scene.layers[1].group = g.id;
    scene.layers[2].group = g.id;
    // Inserting under an existing name replaces the old id, so only the layers of the last scene
    // opened can be looked up.
    for (const Layer& l : scene.layers) ids.insert(l.name, l.id);
    writeScenes({scene});
    Switcher& s = start();
    // layer() and change() dereference the editing scene without a check, so it has to be set
    // before open() returns.
    s.setEditingSceneID(scene.id);
    return s;
  }
  // Returns a copy, which stays valid after later edits. The name must belong to a layer of the
  // open scene: a name missing from ids gives a null id, and the lookup's result is dereferenced
  // unchecked.
  Layer layer(const QString& name) const { return *switcher->editingScene()->layerWithID(ids.value(name)); }
  // Edits a copy and hands the whole scene back to the scene list, so the change counts as an undo
  // step of its own. Tests that count steps must take their count after calling this.
  void change(const std::function<void(StudioScene&)>& edit) {
    StudioScene scene = *switcher->editingScene();
    edit(scene);
    switcher->sceneList().updateScene(scene);
    advance(2);  // a separate undo step from what follows
  }

  LayerGroup g;
  QHash<QString, QUuid> ids;
};

TEST_F(EditingOperationsTest, TurningWrapsIntoTheHalfOpenCircleAndStoresNoZero) {
  struct Case {
    std::optional<double> from;
    std::vector<double> turns;
    std::optional<double> to;
  };
  // Stored angles lie above -180 and up to 180, and zero is stored as no value. 170 + 15 = 185
  // becomes 185 - 360 = -175, -170 - 10 = -180 becomes 180, and 359 + 1 = 360 becomes nullopt. A
  // turn of 0 takes -179.96 to 180, so the angle is rounded before it is wrapped; the other order
  // would leave -180.
  const Case cases[] = {{170, {15}, -175},           {-170, {-15}, 175},    {-170, {-10}, 180},
                        {359, {1}, std::nullopt},    {std::nullopt, {0.3, -0.3}, std::nullopt},
                        {-179.96, {0}, 180},         {10, {-15}, -5}};
  Switcher& s = open();
  for (const Case& c : cases) {
    change([&](StudioScene& scene) { scene.layers[0].rotation = c.from; });
    s.setSelection({ids["A"]});
    for (double turn : c.turns) ASSERT_TRUE(s.rotateSelectedLayers(false, turn));
    // The case that starts without a rotation shows up as -1 in a failure message.
    EXPECT_EQ(layer("A").rotation, c.to) << c.from.value_or(-1);
  }
}

TEST_F(EditingOperationsTest, AFullCanvasTurnedAQuarterWithFitStandsInTheMiddle) {
  Switcher& s = open();
  change([](StudioScene& scene) { scene.layers[0].frame = kWholeCanvas; });
  s.setSelection({ids["A"]});
  ASSERT_TRUE(s.rotateSelectedLayers(true, 90));
  // The frame is stored unrotated, in fractions of a 16:9 canvas. A full-canvas layer on its side
  // is as tall as the canvas is wide, so it shrinks by 9/16 = 0.5625 in both directions, and
  // centring gives (1 - 0.5625) / 2 = 0.21875.
  const NRect f = layer("A").frame;
  EXPECT_NEAR(f.x, 0.21875, 1e-9);
  EXPECT_NEAR(f.y, 0.21875, 1e-9);
  EXPECT_NEAR(f.w, 0.5625, 1e-9);
  EXPECT_NEAR(f.h, 0.5625, 1e-9);
  EXPECT_EQ(layer("A").rotation, 90);
}

TEST_F(EditingOperationsTest, LockedLayersAndGroupsNeitherMoveNorTurnNorMakeAnUndoStep) {
  Switcher& s = open();
  change([&](StudioScene& scene) {
    scene.layers[0].locked = true;
    scene.groups[0].locked = true;
  });
  // Counted after change(), whose own step would otherwise look like one made by the refused
  // commands.
  const size_t steps = s.sceneList().history().undoStack.value(s.editingScene()->id).size();
  // The three selections cover a layer locked itself, a locked group, and B, which is unlocked but
  // sits in the locked group.
  for (const Selection& chosen : {Selection{ids["A"]}, Selection{g.id}, Selection{ids["B"]}}) {
    s.setSelection(chosen);
    EXPECT_FALSE(s.nudgeSelection(0.01, 0));
    EXPECT_FALSE(s.rotateSelectedLayers(true, 90));
    EXPECT_FALSE(s.removeSelectedLayers(false));
    EXPECT_EQ(s.selection(), chosen);  // a removal that removed nothing keeps it
  }
  EXPECT_EQ(s.sceneList().history().undoStack.value(s.editingScene()->id).size(), steps);
  // Mixed with a free layer, only the free one moves.
  s.setSelection({ids["A"], ids["D"]});
  // One movable layer is enough for success: D goes from 0.1, 0.1 to 0.11, 0.08 while the locked A
  // stays at 0.4.
  ASSERT_TRUE(s.nudgeSelection(0.01, -0.02));
  EXPECT_DOUBLE_EQ(layer("D").frame.x, 0.11);
  EXPECT_DOUBLE_EQ(layer("D").frame.y, 0.08);
  EXPECT_DOUBLE_EQ(layer("A").frame.x, 0.4);
  // A cut takes locked layers too.
  s.setSelection({ids["A"], g.id});
  ASSERT_TRUE(s.cutSelection());
  // The group's id stands for B and C, so the cut takes A, B and C and leaves D.
  EXPECT_EQ(s.editingScene()->layers.size(), 1u);
  EXPECT_TRUE(s.selection().isEmpty());
}

TEST_F(EditingOperationsTest, GroupNamesCountOnAndSkipTakenOnes) {
  Switcher& s = open({LayerGroup{QUuid::createUuid(), QStringLiteral("Grup 3"), true, false},
                      LayerGroup{QUuid::createUuid(), QStringLiteral("Grup 4"), true, false}});
  s.setSelection({g.id});
  EXPECT_FALSE(s.groupSelection());  // a lone group is not put into another
  s.setSelection({ids["A"], ids["D"]});
  ASSERT_TRUE(s.groupSelection());
  // Three groups exist by now: G, Grup 3 and Grup 4. The lowest free name would be Grup 1, but
  // numbering goes on from the existing groups and passes over the taken names, which gives Grup
  // 5.
  EXPECT_EQ(s.editingScene()->groups.back().name, "Grup 5");
  EXPECT_EQ(s.selection(), Selection{s.editingScene()->groups.back().id});
}

TEST_F(EditingOperationsTest, SelectAllNamesGroupsForTheirLayers) {
  Switcher& s = open();
  change([](StudioScene& scene) {
    scene.layers.erase(scene.layers.begin());  // G holds B and C, D stands alone
    // With A erased the layers are B, C, D, so index 2 is D. Being locked and hidden does not keep
    // it out of the selection.
    scene.layers[2].locked = true;
    scene.layers[2].visible = false;
  });
  s.setSelection({});
  ASSERT_TRUE(s.selectAllLayers());
  EXPECT_EQ(s.selection(), (Selection{g.id, ids["D"]}));
  s.setEditingSceneID(std::nullopt);
  EXPECT_FALSE(s.selectAllLayers());
}

TEST_F(EditingOperationsTest, UngroupingAHiddenLockedGroupHandsItsStateToItsLayers) {
  Switcher& s = open();
  change([](StudioScene& scene) {
    scene.groups[0].visible = false;
    scene.groups[0].locked = true;
  });
  // The random id matches nothing in the scene. It must neither make the command fail nor survive
  // into the new selection.
  s.setSelection({g.id, QUuid::createUuid()});
  ASSERT_TRUE(s.ungroupSelection());
  EXPECT_EQ(s.selection(), (Selection{ids["B"], ids["C"]}));
  // The group's hidden and locked flags would be lost with the group, so each layer has to carry
  // them itself afterwards.
  for (const char* name : {"B", "C"}) {
    EXPECT_FALSE(layer(name).visible);
    EXPECT_TRUE(layer(name).locked);
    EXPECT_EQ(layer(name).group, std::nullopt);
  }
}

TEST_F(EditingOperationsTest, ADuplicateOfAGroupedLayerFollowsItsGroup) {
  Switcher& s = open();
  s.setSelection({ids["B"]});
  ASSERT_TRUE(s.duplicateSelection());
  const StudioScene scene = *s.editingScene();
  ASSERT_EQ(scene.layers.size(), 5u);
  // The order becomes A, B, C, copy, D. Placing the copy directly after B would put it inside the
  // group's run instead of at its end.
  const Layer& copy = scene.layers[3];  // right after C, the group's last layer
  EXPECT_EQ(s.selection(), Selection{copy.id});
  EXPECT_EQ(copy.group, g.id);
  EXPECT_DOUBLE_EQ(copy.frame.x, 0.42);
  EXPECT_DOUBLE_EQ(copy.frame.y, 0.43);
}

TEST_F(EditingOperationsTest, TallNudgesStoreHandPlacementsOnlyPastTheThreshold) {
  struct Case {
    double dx, dy;
    bool stored;
  };
  // The first nudge moves D by too little on either axis to count as a hand placement; the second
  // is past the limit on one axis alone. Both calls still return true.
  const Case cases[] = {{0.0002, 0.0002, false}, {0.0006, 0, true}};
  for (const Case& c : cases) {
    ids.clear();
    // Each case needs a scene without a stored tall placement, so the old switcher is destroyed
    // before open() writes a new scene and starts another.
    switcher.reset();
    Switcher& s = open();
    s.setEditVertical(true);
    s.setSelection({ids["D"]});
    const StudioScene before = *s.editingScene();
    ASSERT_TRUE(s.nudgeSelection(c.dx, c.dy));
    EXPECT_EQ(layer("D").frame, before.layerWithID(ids["D"])->frame);  // the wide layout stays
    EXPECT_EQ(layer("D").vertical.has_value(), c.stored) << c.dx;
    EXPECT_EQ(layer("A").vertical, std::nullopt);
    if (c.stored) {
      // Derived from the scene as it was before the nudge, since a stored placement would change
      // the result. The hand placement must equal this automatic frame plus the nudge.
      const StudioScene tall =
          VerticalLayout::derive(before, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0);
      NRect expected = tall.layerWithID(ids["D"])->frame;
      expected.x += c.dx;
      expected.y += c.dy;
      EXPECT_EQ(layer("D").vertical->frame, expected);
    }
  }
}

// In the tall layout a quarter turn fits the layer on the 1080 × 1920 canvas
// and keeps that as its tall placement; the one rotation serves both layouts.
TEST_F(EditingOperationsTest, ATallQuarterTurnFitsTheTallCanvas) {
  Switcher& s = open();
  change([](StudioScene& scene) { scene.layers[3].frame = kWholeCanvas; });
  s.setEditVertical(true);
  s.setSelection({ids["D"]});
  const StudioScene before = *s.editingScene();
  const StudioScene tall = VerticalLayout::derive(before, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0);
  ASSERT_TRUE(s.rotateSelectedLayers(true, 90));
  EXPECT_EQ(layer("D").rotation, 90);
  EXPECT_EQ(layer("D").frame, before.layerWithID(ids["D"])->frame);
  ASSERT_TRUE(layer("D").vertical && layer("D").vertical->frame);
  // The fit starts from the derived tall frame, not from the wide full-canvas one, and measures in
  // 1080 by 1920 pixels.
  EXPECT_EQ(*layer("D").vertical->frame, fitRotatedFrame(tall.layerWithID(ids["D"])->frame, 90, 1080, 1920));
  EXPECT_EQ(layer("A").vertical, std::nullopt);
  // A fine turn changes the angle only.
  ASSERT_TRUE(s.rotateSelectedLayers(false, 1));
  EXPECT_EQ(layer("D").rotation, 91);
}

}  // namespace
