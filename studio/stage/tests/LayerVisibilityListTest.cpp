// The on-air layer list: order, search under Turkish casing, groups, the
// "show all" state, the search field's presence, and the monitor's popover.

#include "studio/stage/LayerVisibilityList.h"
#include "studio/stage/StageCapsule.h"
#include "studio/stage/StageMonitor.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include "support/Localized.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Checks the layer list at three levels: the listing computed from a scene, the list widget on a
// switcher, and the popover a monitor opens. LayerVisibilityList::listing() takes the scene, the
// search text and the set of closed groups, so its tests need no window or switcher. The widget
// tests write their scenes before start() and then follow changes through the switcher's scene
// list. This helper and names() turn layers into plain names and back, so that order and grouping
// can be compared in one line.
Layer named(const QString& name, std::optional<QUuid> group = std::nullopt, bool visible = true) {
  Layer layer = textLayer(name);
  layer.name = name;
  layer.group = group;
  layer.visible = visible;
  return layer;
}

QStringList names(const std::vector<Layer>& layers) {
  QStringList out;
  for (const Layer& l : layers) out << l.name;
  return out;
}

TEST(LayerListingTest, TopmostFirstGroupsThenUngrouped) {
  StudioScene scene = makeScene("S");
  LayerGroup bant{QUuid::createUuid(), "Bant"};
  scene.groups = {bant};
  // Layers are stored bottom to top, so the listing shows them reversed: "Bant 2" before "Bant 1".
  // "Yabancı" carries a group id that the scene does not have and must still be listed.
  scene.layers = {named("Alt"), named("Bant 1", bant.id), named("Yabancı", QUuid::createUuid()), named("Bant 2", bant.id)};
  const auto list = LayerVisibilityList::listing(scene, {}, {});
  ASSERT_EQ(list.groups.size(), 1u);
  EXPECT_EQ(names(list.groups[0].members), (QStringList{"Bant 2", "Bant 1"}));
  EXPECT_EQ(names(list.ungrouped), (QStringList{"Yabancı", "Alt"})) << "a group the scene lacks counts as none";
  EXPECT_TRUE(list.allShown);
}

TEST(LayerListingTest, SearchFollowsTurkishCasingAndExpandsGroups) {
  // Case folding depends on the running language, so it is set before any search.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  StudioScene scene = makeScene("S");
  LayerGroup g{QUuid::createUuid(), "Grup"};
  scene.groups = {g};
  scene.layers = {named("İsim", g.id), named("Işık"), named("ilk"), named("Logo")};
  // The group starts closed. An `expanded` of true in a row below therefore comes from the search
  // and not from the group's own state.
  const QSet<QUuid> closed{g.id};
  struct Case {
    QString query;
    QStringList grouped, ungrouped;
    bool expanded;
  };
  // "is" finds "İsim" but not "Işık", whose first letter lowers to a dotless ı. The row for "ı" is
  // the reverse.
  const Case cases[] = {
      {"", {"İsim"}, {"Logo", "ilk", "Işık"}, false},
      {"  \t", {"İsim"}, {"Logo", "ilk", "Işık"}, false},  // blanks only: everything, still collapsed
      {"is", {"İsim"}, {}, true},                           // İ lower-cases to i under Turkish rules
      {"ı", {}, {"Işık"}, true},                           // I lower-cases to ı
      {"Grup", {}, {}, true},                               // group names are not searched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    const auto list = LayerVisibilityList::listing(scene, c.query, closed);
    QStringList grouped;
    // The expanded state is checked per returned section, so a case that returns no section does
    // not test it.
    for (const auto& section : list.groups) {
      grouped += names(section.members);
      EXPECT_EQ(section.expanded, c.expanded);
    }
    EXPECT_EQ(grouped, c.grouped);
    EXPECT_EQ(names(list.ungrouped), c.ungrouped);
  }
}

TEST(LayerListingTest, AllShownCountsHiddenGroupsAndLayers) {
  StudioScene scene = makeScene("S");
  LayerGroup g{QUuid::createUuid(), "G"};
  // The layer itself is visible; the hidden group alone must make allShown false.
  g.visible = false;
  scene.groups = {g};
  scene.layers = {named("a", g.id)};
  EXPECT_FALSE(LayerVisibilityList::listing(scene, {}, {}).allShown);
  // With no scene nothing is hidden, so allShown is true.
  EXPECT_TRUE(LayerVisibilityList::listing(std::nullopt, {}, {}).allShown);
}

class LayerListTest : public SwitcherTest {};

TEST_F(LayerListTest, ShowAllAndTheSearchFieldThatStaysWhileItHoldsText) {
  StudioScene scene = makeScene("S");
  // Nine layers with only the third hidden: enough rows for the search field to show, and one
  // thing for "show all" to do.
  for (int i = 1; i <= 9; ++i) scene.layers.push_back(named(QStringLiteral("Öğe %1").arg(i), std::nullopt, i != 3));
  writeScenes({scene});
  Switcher& s = start();
  LayerVisibilityList list(s, scene.id);
  EXPECT_TRUE(list.searchShown());
  EXPECT_TRUE(list.showAllButton()->isEnabled());
  list.showAllButton()->click();
  EXPECT_FALSE(list.showAllButton()->isEnabled());

  list.searchField()->setText("9");
  EXPECT_EQ(list.rowNames(), (QStringList{"Öğe 9"}));
  StudioScene fewer = *s.sceneList().sceneWithID(scene.id);
  // Keeps the first five layers, so "Öğe 9" is gone and the filter matches nothing. Five rows
  // alone would not show the search field; the text in it keeps it there.
  fewer.layers.resize(5);
  s.sceneList().updateScene(fewer);
  EXPECT_TRUE(list.searchShown()) << "a filter must not stay hidden and stuck";
  // The notice for an empty result comes back from rowNames() as a single row.
  EXPECT_EQ(list.rowNames(), (QStringList{"Bu adla öğe yok."}));
  list.searchField()->clear();
  EXPECT_FALSE(list.searchShown());
  EXPECT_EQ(list.rowNames().size(), 5);
}

TEST_F(LayerListTest, MonitorOpensThePopoverAndACheckboxHidesTheLayer) {
  StudioScene scene = makeScene("Konuk", {textLayer("a"), textLayer("b")});
  // The second layer is the upper one, so it is expected as the first row of the popover.
  scene.layers[1].name = "Alt bant";
  writeScenes({scene});
  Switcher& s = start();
  StageMonitor monitor(s, nullptr);
  monitor.resize(746, 420);
  monitor.show();
  s.program().goToScene(scene.id);
  QTest::mouseClick(monitor.layersButton(), Qt::LeftButton);
  ASSERT_NE(monitor.layersList(), nullptr);
  EXPECT_EQ(monitor.layersList()->rowNames().first(), "Alt bant");
  QCheckBox* box = nullptr;
  // Visibility is asked relative to the list, so boxes hidden inside it are passed over whether or
  // not the popover itself is on screen.
  for (QCheckBox* b : monitor.layersList()->findChildren<QCheckBox*>())
    if (b->isVisibleTo(monitor.layersList()) && b->text() == "Alt bant") box = b;
  ASSERT_NE(box, nullptr);
  box->click();
  // The click must reach the scene in the switcher, not just the checkbox, and the button's text
  // then counts the one hidden layer.
  EXPECT_FALSE(s.sceneList().sceneWithID(scene.id)->layers[1].visible);
  EXPECT_EQ(monitor.layersText(), "Öğeler · 1 gizli");
  monitor.setShowLayers(false);
  EXPECT_EQ(monitor.layersList(), nullptr);
}

}  // namespace
