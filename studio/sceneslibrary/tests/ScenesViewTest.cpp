// The library screen on a real Switcher: subtitles, groups, search, the
// rename and delete overlays and the keyboard.

#include "studio/sceneslibrary/ScenesView.h"
#include "studio/sceneslibrary/SceneLibraryCard.h"
#include "studio/sceneslibrary/SceneSearch.h"
#include "studio/sceneslibrary/SearchField.h"
#include "studio/sceneslibrary/tests/LibraryFixture.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Every id in the group must still be in the scene list, since the lookup result is dereferenced.
QStringList cardNames(const ScenesView::Group& group, Switcher& sw) {
  QStringList out;
  for (const QUuid& id : group.cards) out << sw.sceneList().sceneWithID(id)->name;
  return out;
}

QStringList titles(const std::vector<ScenesView::Group>& groups) {
  QStringList out;
  for (const ScenesView::Group& g : groups) out << g.title;
  return out;
}

}  // namespace

TEST_F(LibraryTest, SubtitleGroupsHintsAndHairline) {
  const std::vector<StudioScene> five{scene("A"), scene("B"), scene("C"), scene("D"), scene("E")};
  Switcher& sw = start(five);
  ScenesView view(sw);
  EXPECT_EQ(view.body(), ScenesView::Body::groups);
  // No scene hidden: only the strip group.
  EXPECT_EQ(titles(view.groups()), QStringList{"ÖNİZLEME'DE"});

  // The scenes are hidden after the view was built, so the checks below also show that the view
  // follows later changes on the Switcher.
  hide(five[1]);
  hide(five[3]);
  EXPECT_EQ(view.subtitle(), "5 sahne · 3 tanesi Önizleme'de");
  // This is a copy, so it has to be read again after each change to the scenes.
  auto groups = view.groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].count, 3);
  EXPECT_EQ(groups[0].hint, "Şeritteki sıra · 1 – 9 kısayolları");
  EXPECT_EQ(cardNames(groups[0], sw), (QStringList{"A", "C", "E"}));
  EXPECT_EQ(groups[1].title, "DİĞER SAHNELER");
  EXPECT_EQ(groups[1].count, 2);
  EXPECT_EQ(groups[1].hint, "İğneyle Önizleme'ye eklenir");
  EXPECT_TRUE(groups[1].hairlineAbove);
  EXPECT_EQ(cardNames(groups[1], sw), (QStringList{"B", "D"}));

  // Every scene hidden: the strip group stays, empty, with its text.
  for (const StudioScene& s : five) hide(s);
  // "B" and "D" were hidden a second time by the loop. The other group still counts all five, so
  // hiding is a setting and not a toggle.
  groups = view.groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].count, 0);
  EXPECT_TRUE(groups[0].hint.isEmpty());
  EXPECT_TRUE(groups[0].emptyText.startsWith("Önizleme'de sahne yok."));
  EXPECT_TRUE(groups[1].hairlineAbove);
  EXPECT_EQ(groups[1].count, 5);

  // No scene at all: the empty state and no search field.
  sw.sceneList().setScenes({});
  // Setting an empty list reaches the open view as well: the body changes from groups to the empty
  // state.
  EXPECT_EQ(view.subtitle(), "Henüz sahne yok");
  EXPECT_EQ(view.body(), ScenesView::Body::empty);
  EXPECT_FALSE(view.searchShown());
}

TEST_F(LibraryTest, SearchFindsScenesAndLayersAndCountsTheResults) {
  std::vector<StudioScene> scenes{scene("Kamera", {"Kamera"}), scene("Çerçeve", {"Kamera"}),
                                  scene("Konuk", {"Kamera", "Logo"}), scene("Gizli", {"Gizli yazı"})};
  Switcher& sw = start(scenes);
  hide(scenes[3]);
  ScenesView view(sw);
  // `strip` lists the cards expected in the one group that a query leaves.
  struct Case {
    const char* query;
    QStringList strip;
    const char* subtitle;
  };
  const Case cases[] = {
      {"cerceve", {"Çerçeve"}, "1 sonuç"},
      {"KAMERA", {"Kamera", "Çerçeve", "Konuk"}, "3 sonuç"},
      {"   kamera  ", {"Kamera", "Çerçeve", "Konuk"}, "3 sonuç"},
      {"logo", {"Konuk"}, "1 sonuç"},
  };
  for (const Case& c : cases) {
    view.setQuery(QString::fromUtf8(c.query));
    EXPECT_EQ(view.subtitle(), QString::fromUtf8(c.subtitle)) << c.query;
    const auto groups = view.groups();
    // The hidden scene "Gizli" matches none of these queries, and a group without results is left
    // out during a search, so one group remains.
    ASSERT_EQ(groups.size(), 1u) << c.query;
    EXPECT_TRUE(groups[0].hint.isEmpty());
    EXPECT_EQ(cardNames(groups[0], sw), c.strip) << c.query;
  }
  // The last query of the loop, "logo", is still set. "Konuk" was found through a layer and says
  // which one, while "Kamera" does not match and keeps its item count.
  EXPECT_EQ(view.card(scenes[2].id)->subtitle(), "İçinde: Logo");
  EXPECT_EQ(view.card(scenes[0].id)->subtitle(), "1 öğe");

  // Only hidden scenes match: no strip group, no hairline, no hint.
  view.setQuery("gizli");
  auto groups = view.groups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].title, "DİĞER SAHNELER");
  // The hairline separates this group from the strip group, so it goes when no group stands above.
  EXPECT_FALSE(groups[0].hairlineAbove);
  EXPECT_TRUE(groups[0].hint.isEmpty());

  view.setQuery("  yok ");
  EXPECT_EQ(view.body(), ScenesView::Body::noResult);
  EXPECT_EQ(view.subtitle(), "Sonuç yok");
  // The title quotes the trimmed query, not the text as it was typed.
  EXPECT_EQ(view.noResultTitle(), "\"yok\" için sahne bulunamadı");
  view.clearSearch();
  EXPECT_EQ(view.body(), ScenesView::Body::groups);
  // Four scenes with one hidden leave 4 - 1 = 3 on the strip.
  EXPECT_EQ(view.subtitle(), "4 sahne · 3 tanesi Önizleme'de");
}

TEST_F(LibraryTest, RenameTrimsKeepsABlankNameAndSurvivesADeletion) {
  std::vector<StudioScene> scenes{scene("A"), scene("B")};
  Switcher& sw = start(scenes);
  ScenesView view(sw);
  view.requestRename(scenes[0].id);
  ASSERT_TRUE(view.renameOpen());
  EXPECT_EQ(view.nameField()->text(), "A");
  view.nameField()->setText("  Sahne bir \n");
  // Saving cuts the spaces and the line break at both ends but keeps the space inside, so "  Sahne
  // bir \n" becomes "Sahne bir".
  view.saveRename();
  EXPECT_FALSE(view.renameOpen());
  EXPECT_EQ(names(), (QStringList{"Sahne bir", "B"}));

  view.requestRename(scenes[1].id);
  view.nameField()->setText("   ");
  // A name of spaces only is empty once trimmed. The overlay is saved as usual and the scene keeps
  // "B".
  view.saveRename();
  EXPECT_EQ(names(), (QStringList{"Sahne bir", "B"}));

  view.requestRename(scenes[1].id);
  view.nameField()->setText("Yeni");
  // The scene goes away while its rename overlay is open. Saving must then close the overlay
  // without bringing the scene back or renaming another one.
  sw.sceneList().deleteScene(scenes[1].id);
  view.saveRename();
  EXPECT_FALSE(view.renameOpen());
  EXPECT_EQ(names(), QStringList{"Sahne bir"});

  // Escape cancels the overlay without a change.
  view.show();
  view.requestRename(scenes[0].id);
  view.nameField()->setText("Vazgeçilen");
  // The key goes to the name field, which is where the focus is while typing, so Escape has to
  // close the overlay from there.
  QTest::keyClick(view.nameField(), Qt::Key_Escape);
  EXPECT_FALSE(view.renameOpen());
  EXPECT_EQ(names(), QStringList{"Sahne bir"});
}

TEST_F(LibraryTest, DeletingTheSceneOnProgramWarnsAndBringsTheFirstScene) {
  std::vector<StudioScene> scenes{scene("A"), scene("B"), scene("C")};
  Switcher& sw = start(scenes);
  sw.program().setProgramSceneID(scenes[2].id);
  // Makes sure "C" really is on program, as the warning and the change of program further down
  // depend on it.
  ASSERT_EQ(sw.program().programSceneID(), scenes[2].id);
  ScenesView view(sw);
  view.requestDelete(scenes[1]);
  // "B" is not on program, so the message is only the general one.
  EXPECT_EQ(view.deleteTitle(), "\"B\" silinsin mi?");
  EXPECT_EQ(view.deleteMessage(), "Bu işlem geri alınamaz.");
  view.cancelDelete();
  EXPECT_EQ(names(), (QStringList{"A", "B", "C"}));

  view.requestDelete(scenes[2]);
  EXPECT_TRUE(view.deleteMessage().startsWith("Bu sahne şu an ekranda."));
  view.confirmDelete();
  EXPECT_FALSE(view.deleteOpen());
  EXPECT_EQ(names(), (QStringList{"A", "B"}));
  // "C" was on program and is gone, so the first scene left in the list, "A", takes its place.
  EXPECT_EQ(sw.program().programSceneID(), scenes[0].id);
}

TEST_F(LibraryTest, CtrlFFocusesTheSearchAndShowingClearsTheFocus) {
  Switcher& sw = start();
  ScenesView view(sw);
  view.resize(900, 600);
  view.show();
  QApplication::setActiveWindow(&view);
  // Keyboard focus needs an active window, and activation arrives through the event loop, so the
  // test waits for it here.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  // The field is focused by hand first. Without this the wait below would pass even if showing the
  // view cleared nothing.
  view.searchField()->setFocused(true);
  // Appearing leaves nothing focused.
  EXPECT_TRUE(waitUntil([&] { return !view.searchField()->focused(); }));
  QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(view.searchField()->focused());
  // The empty, focused field shows nothing at its end. The hint returns once the field has lost
  // the focus, as the last check shows.
  EXPECT_EQ(view.searchField()->trailing(), "");
  // Escape in the field empties it and leaves it.
  QTest::keyClicks(view.searchField()->edit(), "kon");
  EXPECT_EQ(view.groups().size(), 1u);
  // One press does both: it clears the query and gives up the focus.
  QTest::keyClick(view.searchField()->edit(), Qt::Key_Escape);
  EXPECT_EQ(view.query(), "");
  EXPECT_FALSE(view.searchField()->focused());
  EXPECT_EQ(view.searchField()->trailing(), "hint");
}
