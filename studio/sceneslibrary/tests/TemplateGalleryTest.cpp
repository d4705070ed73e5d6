// The new-scene gallery: the blank scene, kit layouts and their failures.

#include "studio/navigation/Navigation.h"
#include "studio/sceneslibrary/ScenesView.h"
#include "studio/sceneslibrary/TemplateGallery.h"
#include "studio/sceneslibrary/tests/LibraryFixture.h"

#include "support/Localized.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// A template source whose packages and add() result are set by the test. add() records the item's
// id before it looks at the outcome, so failed attempts show up in `added` too.
class FakeKits final : public SceneTemplateSource {
 public:
  void reload() override { ++reloads; }
  std::vector<TemplatePackage> storeInstalled() override { return store; }
  std::vector<TemplatePackage> kitPackages() override { return kits; }
  TemplateAdded add(const TemplateItem& item, const TemplatePackage&, Switcher& sw) override {
    added.push_back(item.id);
    if (outcome.added) {
      StudioScene s = scene(item.title);
      // The scene gets the id that the outcome reports, because the editor is later opened on that
      // id and has to find the scene in the list.
      s.id = *outcome.added;
      sw.sceneList().addScene(s);
    }
    return outcome;
  }
  std::vector<TemplatePackage> store;
  std::vector<TemplatePackage> kits;
  TemplateAdded outcome;
  std::vector<QString> added;
  int reloads = 0;
};

// The id doubles as the title, so the card titles in a test show directly which items were kept.
// Counts left out stay unset.
TemplateItem item(const QString& id, const QString& type, std::optional<int> cameras = {}, std::optional<int> screens = {}) {
  return TemplateItem{id, id, type, cameras, screens, {}};
}

}  // namespace

TEST_F(LibraryTest, WithoutPackagesOnlyTheBlankSceneAndTheStoreHint) {
  Switcher& sw = start();
  ScenesView view(sw);
  view.openGallery();
  // gallery() tests false while no gallery is open, so this guards the calls below.
  ASSERT_TRUE(view.gallery());
  EXPECT_EQ(view.gallery()->cardTitles(), QStringList{"Boş sahne"});
  EXPECT_EQ(view.gallery()->cardNotes(), QStringList{"Sıfırdan kur"});
  EXPECT_TRUE(view.gallery()->footerText().startsWith("Hazır düzenler mağazada"));
}

TEST_F(LibraryTest, BlankTwiceGivesUniqueNamesAndOpensTheEditor) {
  Switcher& sw = start();
  ScenesView view(sw);
  // The first round takes the plain name, so the second has to add a number to stay unique.
  for (const char* expected : {"Yeni sahne", "Yeni sahne 2"}) {
    view.openGallery();
    view.gallery()->createBlank();
    EXPECT_FALSE(view.gallery());
    EXPECT_EQ(names().back(), QString::fromUtf8(expected));
    EXPECT_TRUE(Navigation::of(sw).isEditing());
    // In the second round the editor is already open from the first, so this id is what shows that
    // it moved on to the new scene.
    EXPECT_EQ(sw.editingSceneID(), sw.sceneList().scenes().back().id);
    EXPECT_TRUE(sw.sceneList().scenes().back().layers.empty());
    EXPECT_EQ(sw.sceneList().scenes().back().background.kind, Background::Kind::gradient);
  }
  // The three default scenes and the two blank ones.
  EXPECT_EQ(sw.sceneList().scenes().size(), 5u);
}

TEST_F(LibraryTest, EscapeClosesTheGalleryWithoutAddingAScene) {
  Switcher& sw = start();
  ScenesView view(sw);
  view.resize(1000, 700);
  view.show();
  view.openGallery();
  ASSERT_TRUE(view.gallery());
  QTest::keyClick(view.gallery(), Qt::Key_Escape);
  EXPECT_FALSE(view.gallery());
  // A first start brings three default scenes, and the count must not have moved.
  EXPECT_EQ(sw.sceneList().scenes().size(), 3u);
  EXPECT_FALSE(Navigation::of(sw).isEditing());
}

TEST_F(LibraryTest, KitLayoutsAreSortedDeduplicatedAndNoted) {
  Switcher& sw = start();
  FakeKits kits;
  // Package "p2" comes from both lists, and the store's copy wins, so "S2 again" gets no card.
  // Items of type moment, lens, alert and chat are dropped too, while scene and custom stay.
  kits.store = {TemplatePackage{"p10", "Kit 10", {}, {item("S10", "scene", 2)}},
                TemplatePackage{"p2", "Kit 2", {{"tr", "Takım 2"}}, {item("S2", "scene", 0, 1), item("M", "moment")}}};
  kits.kits = {TemplatePackage{"p2", "Kit 2", {}, {item("S2 again", "scene")}},
               TemplatePackage{"fx", "Efektler", {}, {item("L", "lens"), item("A", "alert"), item("C", "chat")}},
               TemplatePackage{"own", "Yerel", {}, {item("Y", "scene"), item("Z", "custom")}}};
  ScenesView view(sw, &kits);
  view.openGallery();
  TemplateGallery* g = view.gallery();
  ASSERT_TRUE(g);
  EXPECT_EQ(kits.reloads, 1);
  // Packages sort by their title in the running language: "Kit 10", "Takım 2", "Yerel". By its
  // untranslated title "Kit 2" the second package would come before "Kit 10".
  EXPECT_EQ(g->cardTitles(), (QStringList{"Boş sahne", "S10", "S2", "Y", "Z"}));
  // Index 0 is the blank card, so kit cards start at 1.
  EXPECT_EQ(g->cardNotes()[1], "Kit 10 · 2 kamera");
  // The package title comes from its "tr" entry, and the camera count of 0 is left out of the
  // note.
  EXPECT_EQ(g->cardNotes()[2], "Takım 2 · 1 ekran");
  EXPECT_EQ(g->cardNotes()[3], "Yerel");
  EXPECT_TRUE(g->footerText().startsWith("Daha fazla düzen mağazada"));

  kits.outcome = {QString("Sahne okunamadı (3 hata)."), std::nullopt};
  // choose() counts kit layouts only, without the blank card: 0 is "S10", which is card 1 in the
  // titles.
  g->choose(0);
  EXPECT_EQ(g->footerText(), "Sahne okunamadı (3 hata).");
  EXPECT_TRUE(g->footerIsProblem());
  // Neither a message nor an id: the gallery then shows a general text of its own.
  kits.outcome = {};
  g->choose(1);
  EXPECT_EQ(g->footerText(), "Sahne eklenemedi.");
  // After a failure the same gallery stays open, so another layout can be picked.
  EXPECT_EQ(view.gallery(), g);

  const QUuid made = QUuid::createUuid();
  kits.outcome = {std::nullopt, made};
  g->choose(2);
  // Success closes the gallery, so from here on the test asks the view and no longer uses `g`.
  EXPECT_FALSE(view.gallery());
  EXPECT_EQ(sw.editingSceneID(), made);
  // The two failed choices are listed as well, each tried once and in the order chosen.
  EXPECT_EQ(kits.added, (std::vector<QString>{"S10", "S2", "Y"}));
}

// The gallery's scroll bar is the studio style's thin capsule: no style
// sheet on the area reaches it and draws it with arrows and a groove.
TEST_F(LibraryTest, TheGallerysScrollBarIsDrawnByTheApplicationStyle) {
  Switcher& sw = start();
  ScenesView view(sw);
  view.openGallery();
  TemplateGallery* g = view.gallery();
  ASSERT_TRUE(g);
  auto* scroll = g->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Qt gives a widget touched by a style sheet a wrapping style of its own, so the same pointer
  // here means that no sheet reaches the bar.
  EXPECT_EQ(scroll->verticalScrollBar()->style(), QApplication::style());
}

// Compared letter by letter, "Kit 10" would come before "Kit 2". The small k in "kit 1" also
// checks that case does not count, since capitals first would put it last.
TEST(TemplateChoices, NumbersInTitlesCompareAsNumbers) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  struct Store final : SceneTemplateSource {
    std::vector<TemplatePackage> storeInstalled() override {
      return {TemplatePackage{"b", "Kit 10", {}, {TemplateItem{"10", "10", "scene", {}, {}, {}}}},
              TemplatePackage{"c", "kit 1", {}, {TemplateItem{"1", "1", "scene", {}, {}, {}}}},
              TemplatePackage{"a", "Kit 2", {}, {TemplateItem{"2", "2", "scene", {}, {}, {}}}}};
    }
  } store;
  QStringList order;
  // Each item's title repeats the number of its package, so the item order shows the package
  // order. The package ids would give 2, 10, 1 and the input order 10, 1, 2, so neither can pass
  // for the right result.
  for (const TemplateChoice& c : templateChoices(store)) order << c.item.title;
  EXPECT_EQ(order, (QStringList{"1", "2", "10"}));
}
