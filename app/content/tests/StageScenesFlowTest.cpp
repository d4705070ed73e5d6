// The stage and the scenes library as the user meets them: both pages
// registered as the app registers them, shown by the real content view on a
// real switcher with the default scenes, driven through their buttons, cards,
// menus and keys.

#include "app/content/tests/ContentAudio.h"
#include "app/content/ContentView.h"
#include "app/content/SectionPages.h"
#include "app/content/SideRail.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/navigation/Navigation.h"
#include "engine/recording/RecordCenter.h"
#include "studio/sceneslibrary/SceneLibraryCard.h"
#include "studio/sceneslibrary/ScenesView.h"
#include "studio/sceneslibrary/TemplateGallery.h"
#include "studio/sceneslibrary/tests/LibraryFixture.h"
#include "studio/stage/FilmCard.h"
#include "studio/stage/FilmStrip.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/StageView.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/Defaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// gtest prints strings, not QStrings.
std::string joined(const QStringList& list) { return list.join(QStringLiteral(", ")).toStdString(); }

// Fixture that owns what the two pages are built from and shows them in a ContentView. A test
// calls open() first: view is null until then, and the helpers that read the page on screen use it
// without a check. After that the tests act through clicks, keys and menu actions, and compare the
// scene order, the library's groups, the strip and the program scene.
class StageScenesFlowTest : public LibraryTest {
 protected:
  // Registers factories, not finished pages. The stage factory captures this, so it reads
  // recording, chat and vertical when a page is built, and the fixture has to outlive pages.
  StageScenesFlowTest() {
    test::contentAudio();
    pages.add(AppSection::stage, [this](Switcher& sw, QWidget* parent) {
      return new StageView(sw, sw.engine(), recording, test::contentAudio(), chat, vertical, parent, *defaults);
    });
    pages.add(AppSection::scenes, [](Switcher& sw, QWidget* parent) { return new ScenesView(sw, nullptr, parent); });
  }
  ~StageScenesFlowTest() override {
    // The pages use the members and the switcher, so the view goes here, before the members and
    // the base class are torn down.
    view.reset();
  }

  // The window on the stage with the default scenes.
  void open() {
    start();
    // Set before the view exists, so that the stage is the first section it has to show.
    Navigation::of(*switcher).setSection(AppSection::stage);
    view = std::make_unique<ContentView>(*switcher, sources, test::contentSync(), Defaults::shared(), nullptr, nullptr,
                                         ContentParts{&pages, {}});
    view->resize(1280, 800);
    view->show();
    QApplication::setActiveWindow(view.get());
    // A failed ASSERT returns from this helper only, not from the test that called it. Focus and
    // window shortcuts in Qt depend on the active window, and the tests send digit keys to this
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    settle();
  }
  // Lets queued rebuilds run.
  void settle() {
    QCoreApplication::processEvents();
    // The second pass catches work that the first one queued itself, such as a zero timer started
    // by a handler.
    QCoreApplication::processEvents();
  }
  void goTo(AppSection section) {
    QTest::mouseClick(view->rail()->cell(section), Qt::LeftButton);
    settle();
    ASSERT_EQ(Navigation::of(*switcher).section(), section);
  }

  // Null when another page or the editor is on screen, because the cast fails. The tests use this
  // to tell which page is shown.
  StageView* stage() const { return qobject_cast<StageView*>(view->shown()); }
  ScenesView* library() const { return qobject_cast<ScenesView*>(view->shown()); }

  // Empty when the stage is not shown, so a comparison fails with readable text instead of reading
  // a null page.
  QStringList stripTitles() const {
    QStringList out;
    if (stage())
      for (FilmCard* card : stage()->strip()->cards()) out << card->title();
    return out;
  }
  // A card without a key gives "-", which keeps each entry at the position of its card.
  QStringList stripKeys() const {
    QStringList out;
    if (stage())
      for (FilmCard* card : stage()->strip()->cards()) out << card->shortcut().value_or(QStringLiteral("-"));
    return out;
  }
  // A group that does not exist gives the same empty list as a group without cards.
  QStringList libraryGroup(size_t index) const {
    QStringList out;
    if (!library()) return out;
    const std::vector<ScenesView::Group> groups = library()->groups();
    if (groups.size() <= index) return out;
    for (const QUuid& id : groups[index].cards) out << switcher->sceneList().sceneWithID(id)->name;
    return out;
  }
  std::string programName() const {
    // With nothing on program the lookup gets a null id; a scene that is not found yields an empty
    // name.
    const auto scene = switcher->sceneList().sceneWithID(switcher->program().programSceneID().value_or(QUuid()));
    return scene ? scene->name.toStdString() : std::string();
  }
  QUuid idOf(const QString& name) const {
    for (const StudioScene& s : switcher->sceneList().scenes())
      if (s.name == name) return s.id;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // null id goes back to the caller.
    ADD_FAILURE() << "no scene " << name.toStdString();
    return {};
  }
  SceneLibraryCard* libraryCard(const QString& name) const { return library() ? library()->card(idOf(name)) : nullptr; }
  // The child button of `host` a user finds by that title or accessible name.
  template <typename Button = QAbstractButton>
  static Button* button(QWidget* host, const QString& name) {
    // Hidden buttons are skipped, and the first match in child order wins. The template argument
    // narrows the search to one button class.
    for (Button* b : host->findChildren<Button*>())
      if (b->isVisibleTo(host) && (b->text() == name || b->accessibleName() == name)) return b;
    return nullptr;
  }

  RailSources sources;
  // The stage header's recording, the test's own.
  RecordCenter recording{RecordServices{}, Defaults::shared()};
  StageChat chat;  // the side panel's chat section
  VerticalOutput vertical{Defaults::shared()};  // the tall monitor's picture
  SectionPages pages;  // ended after the view that shows them
  std::unique_ptr<ContentView> view;
};

TEST_F(StageScenesFlowTest, AllScenesTileOpensTheLibraryWithTheDefaultScenes) {
  open();
  ASSERT_NE(stage(), nullptr);
  EXPECT_EQ(joined(stripTitles()), joined({"Kamera", "Çerçeve", "Konuk"}));
  ASSERT_NE(stage()->strip()->allScenesTile(), nullptr);
  QTest::mouseClick(stage()->strip()->allScenesTile(), Qt::LeftButton);
  settle();
  EXPECT_EQ(Navigation::of(*switcher).section(), AppSection::scenes);
  ASSERT_NE(library(), nullptr);
  // The line counts all scenes first, then those shown in the preview strip.
  EXPECT_EQ(library()->subtitle().toStdString(), "3 sahne · 3 tanesi Önizleme'de");
  // All three scenes are on the strip, so there is no second group; taking one off creates it, as
  // the pin test shows.
  ASSERT_EQ(library()->groups().size(), 1u);
  EXPECT_EQ(joined(libraryGroup(0)), joined({"Kamera", "Çerçeve", "Konuk"}));
}

TEST_F(StageScenesFlowTest, ThePinPutsASceneOnTheStripOrTakesItOff) {
  open();
  goTo(AppSection::scenes);
  ASSERT_NE(libraryCard("Çerçeve"), nullptr);
  // The pin is named after what a click would do, so finding it by this name also proves that the
  // scene is on the strip.
  QAbstractButton* pin = button(libraryCard("Çerçeve"), "Önizleme'den kaldır");
  ASSERT_NE(pin, nullptr);
  QTest::mouseClick(pin, Qt::LeftButton);
  EXPECT_EQ(joined(libraryGroup(0)), joined({"Kamera", "Konuk"}));
  EXPECT_EQ(joined(libraryGroup(1)), joined({"Çerçeve"}));

  goTo(AppSection::stage);
  EXPECT_EQ(joined(stripTitles()), joined({"Kamera", "Konuk"}));
  // The keys close up behind the scene taken off: Konuk moves from 3 to 2.
  EXPECT_EQ(joined(stripKeys()), joined({"1", "2"}));

  goTo(AppSection::scenes);
  // Looked up again, as the page may have been rebuilt since and the name has changed with the
  // state.
  pin = button(libraryCard("Çerçeve"), "Önizleme'de göster");
  ASSERT_NE(pin, nullptr);
  QTest::mouseClick(pin, Qt::LeftButton);
  goTo(AppSection::stage);
  EXPECT_EQ(joined(stripTitles()), joined({"Kamera", "Çerçeve", "Konuk"})) << "back in its place in the scene order";
}

TEST_F(StageScenesFlowTest, ReorderingMovesTheStripAndItsDigitKeys) {
  open();
  goTo(AppSection::scenes);
  // Konuk dragged onto Kamera's card and dropped there.
  libraryCard("Konuk")->startDrag();
  std::unique_ptr<QMimeData> drag = library()->dragData();
  ASSERT_TRUE(drag);
  // The drag is played through direct calls, so the test does not depend on a native drag loop.
  dragOver(libraryCard("Kamera"), *drag, true);
  libraryCard("Konuk")->endDrag();
  EXPECT_EQ(joined(names()), joined({"Konuk", "Kamera", "Çerçeve"}));
  EXPECT_EQ(joined(libraryGroup(0)), joined({"Konuk", "Kamera", "Çerçeve"}));

  goTo(AppSection::stage);
  EXPECT_EQ(joined(stripTitles()), joined({"Konuk", "Kamera", "Çerçeve"}));
  EXPECT_EQ(joined(stripKeys()), joined({"1", "2", "3"}));
  // Digits follow the position on the strip, not the scene: Çerçeve, second by default, now
  // answers to 3.
  QTest::keyClick(view.get(), Qt::Key_3);
  EXPECT_EQ(programName(), "Çerçeve");
  QTest::keyClick(view.get(), Qt::Key_1);
  EXPECT_EQ(programName(), "Konuk");

  // A move while the strip is on screen: it and its keys follow at once.
  switcher->sceneList().moveScenes({2}, 0);
  settle();
  // Index 2 was Çerçeve in Konuk, Kamera, Çerçeve; moved to 0 it pushes the other two back by one.
  EXPECT_EQ(joined(stripTitles()), joined({"Çerçeve", "Konuk", "Kamera"}));
  QTest::keyClick(view.get(), Qt::Key_1);
  EXPECT_EQ(programName(), "Çerçeve");
  QTest::keyClick(view.get(), Qt::Key_3);
  EXPECT_EQ(programName(), "Kamera");
}

TEST_F(StageScenesFlowTest, NewSceneBlankAddsAScene) {
  open();
  goTo(AppSection::scenes);
  HeaderButton* create = button<HeaderButton>(library(), "Yeni Sahne");
  ASSERT_NE(create, nullptr);
  QTest::mouseClick(create, Qt::LeftButton);
  ASSERT_NE(library()->gallery(), nullptr);
  QAbstractButton* blank = button(library()->gallery(), "Boş sahne");
  ASSERT_NE(blank, nullptr);
  QTest::mouseClick(blank, Qt::LeftButton);
  settle();
  EXPECT_EQ(joined(names()), joined({"Kamera", "Çerçeve", "Konuk", "Yeni sahne"}));
  EXPECT_TRUE(view->showsEditor()) << "the new scene opens in the editor";

  // The section is still the library, so leaving the editor brings that page back.
  Navigation::of(*switcher).setIsEditing(false);
  settle();
  ASSERT_NE(library(), nullptr);
  EXPECT_EQ(joined(libraryGroup(0)), joined({"Kamera", "Çerçeve", "Konuk", "Yeni sahne"}));
  goTo(AppSection::stage);
  EXPECT_EQ(joined(stripTitles()), joined({"Kamera", "Çerçeve", "Konuk", "Yeni sahne"}));
}

TEST_F(StageScenesFlowTest, DeletingTheSceneOnProgramBringsTheFirstScene) {
  open();
  QTest::keyClick(view.get(), Qt::Key_3);
  ASSERT_EQ(programName(), "Konuk");
  QTest::mouseClick(stage()->strip()->allScenesTile(), Qt::LeftButton);
  settle();
  ASSERT_NE(library(), nullptr);

  // Built without a parent, so the test owns the menu and deletes it.
  std::unique_ptr<QMenu> menu(libraryCard("Konuk")->buildMenu(nullptr));
  QAction* remove = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == "Sil…") remove = action;
  ASSERT_NE(remove, nullptr);
  remove->trigger();
  // The menu entry only opens the question; the scene is removed by the confirm button below.
  ASSERT_TRUE(library()->deleteOpen());
  EXPECT_TRUE(library()->deleteMessage().startsWith("Bu sahne şu an ekranda."));
  QPushButton* confirm = button<QPushButton>(library(), "Sahneyi Sil");
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm, Qt::LeftButton);
  EXPECT_EQ(joined(names()), joined({"Kamera", "Çerçeve"}));
  // Konuk was on program, so its removal has to put the first remaining scene there.
  EXPECT_EQ(programName(), "Kamera");

  goTo(AppSection::stage);
  EXPECT_EQ(joined(stripTitles()), joined({"Kamera", "Çerçeve"}));
  ASSERT_FALSE(stage()->strip()->cards().empty());
  EXPECT_TRUE(stage()->strip()->cards()[0]->live());
}

}  // namespace
