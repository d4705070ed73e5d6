// The item menu: which items a target set gets, and what the items do.

#include "studio/layers/ItemMenu.h"
#include "studio/layers/tests/LayersFixture.h"

#include <QAction>
#include <QMenu>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Builds menus for layers and groups picked by their fixture names. In the fixture's scene A is
// the first layer and D the fourth, neither in a group, and B is a member of group G.
class ItemMenuTest : public LayersTest {
 protected:
  // The menu gets no parent, so the test owns it and has to delete it.
  std::unique_ptr<QMenu> menuFor(const QSet<QUuid>& targets) {
    return std::unique_ptr<QMenu>(makeItemMenu(*switcher, targets, nullptr));
  }
  QSet<QUuid> of(std::initializer_list<const char*> names) {
    QSet<QUuid> out;
    for (const char* n : names) out.insert(ids[n]);
    return out;
  }
  static QStringList texts(QMenu& menu) {
    QStringList out;
    // An item's text holds its title and, after a tab, its key name. Just the title is compared
    // here; a separator is shown as a dash.
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text().section(QLatin1Char('\t'), 0, 0));
    return out;
  }
  // Chooses the item with that text, as a click on it would.
  bool choose(const QSet<QUuid>& targets, const QString& title) {
    // Each choice builds a new menu, so it sees the scene as the previous choice left it. A title
    // that is not offered returns false, which makes ASSERT_TRUE(choose(...)) a check of the menu
    // too.
    std::unique_ptr<QMenu> menu = menuFor(targets);
    for (QAction* a : menu->actions())
      if (a->text().section(QLatin1Char('\t'), 0, 0) == title) {
        a->trigger();
        return true;
      }
    return false;
  }
};

const QStringList kEditItems = {"Kes", "Kopyala", "Yapıştır", "Çoğalt", "—"};

}  // namespace

// Rename needs a single target. Grouping is offered when a layer is among the targets, ungrouping
// when a group is, so G with D gets both; taking out of the group appears for the member B.
TEST_F(ItemMenuTest, ItemsByTargetKind) {
  open();
  struct Case {
    const char* name;
    std::initializer_list<const char*> targets;
    QStringList items;
  };
  const QStringList rename = {"Yeniden Adlandır", "—"};
  const QStringList tail = {"—", "Öne Getir", "Arkaya Gönder", "—", "90° Sağa Döndür", "90° Sola Döndür", "—",
                            "Gizle", "Kilitle", "—", "Sil"};
  const Case cases[] = {
      {"a layer in no group", {"D"}, rename + kEditItems + QStringList{"Grupla"} + tail},
      {"a group alone", {"G"}, rename + kEditItems + QStringList{"Grubu Çöz"} + tail},
      {"a group and a layer", {"G", "D"}, kEditItems + QStringList{"Grupla", "Grubu Çöz"} + tail},
      {"a member alone", {"B"}, rename + kEditItems + QStringList{"Grupla", "Gruptan Çıkar"} + tail},
  };
  for (const Case& c : cases) {
    QSet<QUuid> targets;
    for (const char* n : c.targets) targets.insert(ids[n]);
    std::unique_ptr<QMenu> menu = menuFor(targets);
    EXPECT_EQ(texts(*menu), c.items) << c.name << ": " << texts(*menu).join(", ").toStdString();
  }
  // The key names the editor's shortcuts will use.
  std::unique_ptr<QMenu> menu = menuFor(of({"G", "D"}));
  // Collects the part after the tab, in menu order. Items without a key name, such as the
  // rotations and delete, add nothing, so the list also pins which items have one.
  QStringList keys;
  for (QAction* a : menu->actions())
    if (a->text().contains(QLatin1Char('\t'))) keys << a->text().section(QLatin1Char('\t'), 1);
  EXPECT_EQ(keys, (QStringList{"Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+D", "Ctrl+G", "Shift+Ctrl+G", "Ctrl+R", "Ctrl+L"}));
}

// With no scene being edited, the grouping and rotation items are gone while the rest stay on
// offer. Choosing them must leave every stored scene as it was.
TEST_F(ItemMenuTest, WithoutAnEditedSceneOnlyTheSelectionChanges) {
  open();
  const std::vector<StudioScene> before = switcher->sceneList().scenes();
  switcher->setEditingSceneID(std::nullopt);
  std::unique_ptr<QMenu> menu = menuFor(of({"D"}));
  const QStringList expected = QStringList{"Yeniden Adlandır", "—"} + kEditItems +
                               QStringList{"—", "Öne Getir", "Arkaya Gönder", "—", "Gizle", "Kilitle", "—", "Sil"};
  EXPECT_EQ(texts(*menu), expected);
  for (const char* item : {"Gizle", "Kilitle", "Öne Getir", "Sil", "Çoğalt", "Kes", "Yapıştır"}) {
    // Emptied each time so that a selection left by one item cannot affect the next.
    switcher->setSelection({});
    ASSERT_TRUE(choose(of({"D"}), QString::fromUtf8(item))) << item;
    EXPECT_EQ(switcher->sceneList().scenes(), before) << item;
  }
}

TEST_F(ItemMenuTest, HideAndLockFollowOneTargetAndSetAllAndUndo) {
  open();
  StudioScene s = scene();
  s.layers[0].visible = false;  // A hidden, D shown: A comes first in scene order
  switcher->sceneList().updateScene(s);
  advance(2);
  const StudioScene before = scene();
  std::unique_ptr<QMenu> menu = menuFor(of({"A", "D", "G"}));
  // One target decides for all: the hidden A makes the item read "show", and choosing it leaves D,
  // already shown, as it is instead of flipping it.
  EXPECT_TRUE(texts(*menu).contains("Göster"));
  ASSERT_TRUE(choose(of({"A", "D", "G"}), "Göster"));
  EXPECT_TRUE(scene().layerWithID(ids["A"])->visible);
  EXPECT_TRUE(scene().layerWithID(ids["D"])->visible);
  // Choosing an item also makes its targets the selection.
  EXPECT_EQ(switcher->selection(), of({"A", "D", "G"}));
  ASSERT_TRUE(choose(of({"G"}), "Kilitle"));
  EXPECT_TRUE(scene().groupWithID(ids["G"])->locked);
  EXPECT_FALSE(scene().layerWithID(ids["B"])->locked);  // only the group's own flag
  EXPECT_TRUE(texts(*menuFor(of({"G"}))).contains("Kilidi Aç"));
  advance(2);
  // One undo for the lock and one for the show. The snapshot was taken after A was hidden, so A is
  // hidden again at the end.
  EXPECT_TRUE(switcher->undoOrRedo(true));
  EXPECT_TRUE(switcher->undoOrRedo(true));
  EXPECT_EQ(scene(), before);
}

// A lock keeps a layer from being rotated along with others but not from being deleted. A deleted
// layer must leave the selection as well.
TEST_F(ItemMenuTest, DeleteTakesLockedLayersAndRotationsSkipThem) {
  open();
  StudioScene s = scene();
  s.layers[3].locked = true;  // D
  switcher->sceneList().updateScene(s);
  ASSERT_TRUE(choose(of({"D", "A"}), "90° Sağa Döndür"));
  EXPECT_EQ(scene().layerWithID(ids["A"])->rotation, 90);
  // Still unset, not 0: the locked layer was passed over, not turned by nothing.
  EXPECT_EQ(scene().layerWithID(ids["D"])->rotation, std::nullopt);
  ASSERT_TRUE(choose(of({"D"}), "Sil"));
  EXPECT_EQ(scene().layerWithID(ids["D"]), nullptr);
  EXPECT_TRUE(switcher->selection().isEmpty());
}

// What counts is whether a rotation is stored, not its angle. Straightening clears the value, so a
// stored 0 becomes unset and the item has nothing more to offer.
TEST_F(ItemMenuTest, StraightenIsOfferedForAnyRotationSetEvenZero) {
  open();
  EXPECT_FALSE(texts(*menuFor(of({"A"}))).contains("Düz Getir"));
  StudioScene s = scene();
  s.layers[0].rotation = 0.0;
  switcher->sceneList().updateScene(s);
  ASSERT_TRUE(choose(of({"A"}), "Düz Getir"));
  EXPECT_EQ(scene().layerWithID(ids["A"])->rotation, std::nullopt);
}

TEST_F(ItemMenuTest, PictureRatioFromTheSourcesNewestPicture) {
  StudioScene s = makeScene("S", {sourceLayer("av:cam", NRect{0.25, 0.25, 0.5, 0.3}),
                                  sourceLayer("screen:1", NRect{0, 0, 0.5, 0.5}), shapeLayer("Kutu")});
  open(s);
  const QUuid camera = s.layers[0].id;
  const QUuid screen = s.layers[1].id;
  const auto offered = [&](const QUuid& id) { return texts(*menuFor({id})).contains("Orijinal Orana Getir"); };
  EXPECT_FALSE(offered(camera));  // no picture yet
  putPicture(frames, "screen:1", 1280, 720);
  // Not refused for its ratio: below, the camera layer is offered the item with the same frame
  // size and picture size. The kind of source makes the difference.
  EXPECT_FALSE(offered(screen));
  EXPECT_FALSE(offered(ids["Kutu"]));
  EXPECT_FALSE(texts(*menuFor({camera, screen})).contains("Orijinal Orana Getir"));

  struct Case {
    int w, h;
    NRect frame;
  };
  // In a 16:9 scene a 16:9 picture has equal normalized sides, so 0.5 by 0.5 stays. A 720x1280
  // picture needs a width of 0.5625 * 0.5625 = 0.3164 times its height; keeping the width of 0.5
  // would take a height of 1.58, beyond the scene, so the full height of 1 is expected.
  for (const Case& c : {Case{1280, 720, NRect{0.25, 0.25, 0.5, 0.5}}, Case{720, 1280, NRect{0.5 - 0.3164 / 2, 0, 0.3164, 1}}}) {
    // Both cases start from the same frame, so the second does not build on the first one's
    // result.
    StudioScene reset = scene();
    reset.layers[0].frame = NRect{0.25, 0.25, 0.5, 0.5};
    switcher->sceneList().updateScene(reset);
    putPicture(frames, "av:cam", c.w, c.h);
    ASSERT_TRUE(choose({camera}, "Orijinal Orana Getir"));
    const NRect f = scene().layerWithID(camera)->frame;
    EXPECT_NEAR(f.w, c.frame.w, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(f.h, c.frame.h, 1e-3) << c.w << "x" << c.h;
    // The frame is resized about its centre, which stays at 0.5, 0.5 in both cases.
    EXPECT_NEAR(f.x + f.w / 2, 0.5, 1e-9);
    EXPECT_NEAR(f.y + f.h / 2, 0.5, 1e-9);
  }
}

TEST_F(ItemMenuTest, RenameGroupAndUngroupRunThroughTheSwitcher) {
  open();
  ASSERT_TRUE(choose(of({"D"}), "Yeniden Adlandır"));
  // Choosing rename just marks the layer as being renamed; the name is not changed yet.
  EXPECT_EQ(switcher->renamingLayerID(), ids["D"]);
  ASSERT_TRUE(choose(of({"D", "A"}), "Grupla"));
  EXPECT_EQ(scene().groups.size(), 2u);
  ASSERT_TRUE(choose(of({"B"}), "Gruptan Çıkar"));
  // Taking B out must leave G in place, as the next step still finds it to ungroup.
  EXPECT_EQ(scene().layerWithID(ids["B"])->group, std::nullopt);
  ASSERT_TRUE(choose(of({"G"}), "Grubu Çöz"));
  EXPECT_EQ(scene().groupWithID(ids["G"]), nullptr);
}
