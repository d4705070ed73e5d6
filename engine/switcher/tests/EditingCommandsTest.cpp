// The editing commands on the selection of the edited scene, and their undo.

#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

Layer named(const QString& name) {
  return Layer::make(name, LayerKind::Shape{}, NRect{0.4, 0.4, 0.2, 0.2});
}

class EditingCommandsTest : public SwitcherTest {
 protected:
  // A, B, C, D in scene order, B and C in group G; the scene is open in the editor.
  Switcher& open() {
    StudioScene scene = makeScene("S", {named("A"), named("B"), named("C"), named("D")});
    g = LayerGroup{QUuid::createUuid(), QStringLiteral("G"), true, false};
    scene.groups = {g};
    scene.layers[1].group = g.id;
    scene.layers[2].group = g.id;
    for (const Layer& l : scene.layers) ids.insert(l.name, l.id);
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    return s;
  }
  std::optional<Layer> layer(const QString& name) const {
    const StudioScene scene = *switcher->editingScene();
    const Layer* l = scene.layerWithID(ids.value(name));
    return l ? std::optional<Layer>(*l) : std::nullopt;
  }
  QStringList names() const {
    QStringList out;
    const StudioScene scene = *switcher->editingScene();
    for (const Layer& l : scene.layers) out << l.name;
    return out;
  }
  // Undo brings back the scene as it was before the command.
  void expectUndoRestores(const StudioScene& before) {
    EXPECT_TRUE(switcher->undoOrRedo(true));
    EXPECT_EQ(*switcher->editingScene(), before);
  }

  LayerGroup g;
  QHash<QString, QUuid> ids;
};

}  // namespace

TEST_F(EditingCommandsTest, GroupingNamesTheGroupSelectsItAndUndoes) {
  Switcher& s = open();
  const StudioScene before = *s.editingScene();
  advance(2);  // a separate undo step from the set-up
  s.setSelection({g.id});
  EXPECT_FALSE(s.groupSelection());  // a single group is grouped already
  s.setSelection({ids["A"], ids["D"], QUuid::createUuid()});
  ASSERT_TRUE(s.groupSelection());
  const StudioScene after = *s.editingScene();
  ASSERT_EQ(after.groups.size(), 2u);
  EXPECT_EQ(after.groups[1].name, "Grup 2");
  EXPECT_EQ(s.selection(), QSet<QUuid>{after.groups[1].id});
  EXPECT_EQ(layer("A")->group, after.groups[1].id);
  expectUndoRestores(before);
}

TEST_F(EditingCommandsTest, UngroupingDissolvesGroupsAndFreesMembers) {
  Switcher& s = open();
  StudioScene scene = *s.editingScene();
  scene.groups[0].visible = false;
  scene.groups[0].locked = true;
  s.sceneList().updateScene(scene);
  const StudioScene before = *s.editingScene();
  advance(2);  // a separate undo step from the set-up

  s.setSelection({g.id, ids["A"]});
  ASSERT_TRUE(s.ungroupSelection());
  EXPECT_TRUE(s.editingScene()->groups.empty());
  EXPECT_FALSE(layer("B")->visible);  // the group's states pass to its former layers
  EXPECT_TRUE(layer("C")->locked);
  EXPECT_EQ(s.selection(), (QSet<QUuid>{ids["A"], ids["B"], ids["C"]}));
  expectUndoRestores(before);

  s.setSelection({ids["C"]});  // a member alone leaves its group, which keeps B
  ASSERT_TRUE(s.ungroupSelection());
  EXPECT_EQ(layer("C")->group, std::nullopt);
  EXPECT_TRUE(layer("C")->visible);
  EXPECT_EQ(layer("B")->group, g.id);

  s.setSelection({ids["D"]});
  EXPECT_FALSE(s.ungroupSelection());
}

TEST_F(EditingCommandsTest, RemovingLeavesLockedLayersUnlessAskedAndClearsTheSelection) {
  Switcher& s = open();
  StudioScene scene = *s.editingScene();
  scene.layers[0].locked = true;
  s.sceneList().updateScene(scene);
  const StudioScene before = *s.editingScene();
  advance(2);  // a separate undo step from the set-up
  s.setSelection({ids["A"]});
  EXPECT_FALSE(s.removeSelectedLayers(false));
  EXPECT_EQ(s.selection(), QSet<QUuid>{ids["A"]});
  s.setSelection({ids["A"], g.id});
  ASSERT_TRUE(s.removeSelectedLayers(false));
  EXPECT_EQ(names(), (QStringList{"A", "D"}));
  EXPECT_TRUE(s.editingScene()->groups.empty());
  EXPECT_TRUE(s.selection().isEmpty());
  expectUndoRestores(before);
  s.setSelection({ids["A"]});
  ASSERT_TRUE(s.removeSelectedLayers(true));
  EXPECT_EQ(names(), (QStringList{"B", "C", "D"}));
}

TEST_F(EditingCommandsTest, DuplicatingSelectsTheCopiesAndWithoutASceneDoesNothing) {
  Switcher& s = open();
  const StudioScene before = *s.editingScene();
  advance(2);  // a separate undo step from the set-up
  s.setSelection({ids["D"]});
  ASSERT_TRUE(s.duplicateSelection());
  EXPECT_EQ(names(), (QStringList{"A", "B", "C", "D", "D"}));
  EXPECT_EQ(s.selection(), QSet<QUuid>{s.editingScene()->layers.back().id});
  expectUndoRestores(before);

  s.setEditingSceneID(std::nullopt);
  EXPECT_FALSE(s.duplicateSelection());
  EXPECT_FALSE(s.rotateSelectedLayers(true, 90));
  EXPECT_FALSE(s.groupSelection());
}

TEST_F(EditingCommandsTest, RotationWrapsRoundsClearsAndSkipsLockedLayers) {
  struct Case {
    std::optional<double> from;
    double by;
    std::optional<double> to;
  };
  const Case cases[] = {
      {std::nullopt, 90, 90},  {90, 90, 180},      {180, 90, -90},    {-90, 90, std::nullopt},
      {0, -90, -90},           {170.04, 10, 180},  {12.34, 0, 12.3},  {0.03, 0, std::nullopt},
  };
  Switcher& s = open();
  for (const Case& c : cases) {
    StudioScene scene = *s.editingScene();
    scene.layers[0].rotation = c.from;
    scene.layers[3].locked = true;
    scene.layers[3].rotation = c.from;
    s.sceneList().updateScene(scene);
    s.setSelection({ids["A"], ids["D"]});
    ASSERT_TRUE(s.rotateSelectedLayers(false, c.by));
    EXPECT_EQ(layer("A")->rotation, c.to) << c.from.value_or(-1) << " + " << c.by;
    EXPECT_EQ(layer("D")->rotation, c.from);
  }
}

TEST_F(EditingCommandsTest, ARotationWithAdjustmentKeepsATurnedWideLayerOnTheCanvas) {
  Switcher& s = open();
  StudioScene scene = *s.editingScene();
  scene.layers[0].frame = kWholeCanvas;
  s.sceneList().updateScene(scene);
  const StudioScene before = *s.editingScene();
  advance(2);  // a separate undo step from the set-up
  s.setSelection({ids["A"]});
  ASSERT_TRUE(s.rotateSelectedLayers(true, 90));
  const NRect f = layer("A")->frame;
  // Turned upright, the 1920-pixel-wide layer must fit 1080 pixels of height.
  EXPECT_NEAR(f.w * 1920, 1080, 0.5);
  EXPECT_NEAR(f.x + f.w / 2, 0.5, 1e-9);
  expectUndoRestores(before);
}
