// The scene tabs over a real switcher: closing tabs, leaving the editor with
// the last one, renaming in place, and what the context and plus menus offer.

#include "studio/sceneeditor/tabs/EditorTabs.h"
#include "studio/layers/RenameField.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class ChromeTabs : public SwitcherTest {
 protected:
  ~ChromeTabs() override { strip.reset(); }
  // Opens every scene in a tab, in order, and edits `editing`.
  Switcher& open(int count, int editing) {
    for (int i = 0; i < count; ++i) scenes.push_back(makeScene(QStringLiteral("Sahne %1").arg(i + 1), {}));
    writeScenes(scenes);
    Switcher& s = start();
    Navigation::of(s).setIsEditing(true);
    for (const StudioScene& scene : scenes) s.setEditingSceneID(scene.id);
    s.setEditingSceneID(scenes[size_t(editing)].id);
    strip = std::make_unique<EditorTabs>(s);
    strip->resize(900, 30);
    strip->show();
    QApplication::processEvents();
    return s;
  }
  static QStringList texts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) out << a->text();
    delete menu;
    return out;
  }
  EditorTab* tab(int index) {
    QApplication::processEvents();
    return strip->tabs()[size_t(index)];
  }

  std::vector<StudioScene> scenes;
  std::unique_ptr<EditorTabs> strip;
};

}  // namespace

TEST_F(ChromeTabs, ClosingTabsMovesTheEditedSceneAndTheLastOneLeaves) {
  Switcher& s = open(3, 1);
  ASSERT_EQ(strip->tabs().size(), 3u);
  EXPECT_TRUE(tab(1)->active());
  // The middle, active tab closes from its close button: its right neighbour takes over.
  QTest::mouseClick(tab(1), Qt::LeftButton, {}, tab(1)->closeRect().center());
  EXPECT_EQ(s.editorTabs(), (std::vector<QUuid>{scenes[0].id, scenes[2].id}));
  EXPECT_EQ(s.editingSceneID(), scenes[2].id);
  // Closing an inactive tab leaves the edited scene; closing an unknown id does nothing.
  strip->closeTab(scenes[0].id);
  strip->closeTab(QUuid::createUuid());
  EXPECT_EQ(s.editingSceneID(), scenes[2].id);
  const auto program = s.program().programSceneID();
  strip->closeTab(scenes[2].id);
  EXPECT_TRUE(s.editorTabs().empty());
  EXPECT_FALSE(Navigation::of(s).isEditing());
  EXPECT_EQ(s.sceneList().scenes().size(), 3u);
  EXPECT_EQ(s.program().programSceneID(), program);
}

TEST_F(ChromeTabs, ADoubleClickSelectsThenRenamesAndTheNameIsTrimmed) {
  Switcher& s = open(2, 0);
  QTest::mouseClick(tab(1), Qt::LeftButton, {}, QPoint(20, 15));
  EXPECT_EQ(s.editingSceneID(), scenes[1].id);
  QTest::mouseDClick(tab(1), Qt::LeftButton, {}, QPoint(20, 15));
  ASSERT_EQ(strip->renaming(), scenes[1].id);
  RenameField* field = tab(1)->renameField();
  ASSERT_NE(field, nullptr);
  // A click on a tab with its field showing does nothing.
  QTest::mouseClick(tab(1), Qt::LeftButton, {}, QPoint(tab(1)->width() - 30, 15));
  EXPECT_EQ(strip->renaming(), scenes[1].id);
  EXPECT_FALSE(field->done());
  field->setText(QStringLiteral("  Röportaj  "));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(s.sceneList().sceneWithID(scenes[1].id)->name, "Röportaj");
  EXPECT_EQ(strip->renaming(), std::nullopt);
  // Blank or unchanged names change nothing and end renaming.
  for (const QString& name : {QStringLiteral("   "), QStringLiteral("Röportaj")}) {
    const size_t states = compositor.states.size();
    strip->startRename(*s.sceneList().sceneWithID(scenes[1].id));
    RenameField* again = tab(1)->renameField();
    ASSERT_NE(again, nullptr);
    again->setText(name);
    QTest::keyClick(again, Qt::Key_Return);
    EXPECT_EQ(s.sceneList().sceneWithID(scenes[1].id)->name, "Röportaj");
    EXPECT_EQ(strip->renaming(), std::nullopt);
    EXPECT_EQ(compositor.states.size(), states);
  }
}

TEST_F(ChromeTabs, StartingARenameOnAnotherTabMovesTheField) {
  open(2, 0);
  strip->startRename(scenes[0]);
  ASSERT_NE(tab(0)->renameField(), nullptr);
  strip->startRename(scenes[1]);
  EXPECT_EQ(strip->renaming(), scenes[1].id);
  EXPECT_EQ(tab(0)->renameField(), nullptr);
  EXPECT_NE(tab(1)->renameField(), nullptr);
  EXPECT_EQ(strip->tabs().size(), 2u);
}

TEST_F(ChromeTabs, MenusOfferWhatFitsTheTab) {
  Switcher& s = open(1, 0);
  s.program().goToScene(scenes[0].id);
  EXPECT_EQ(texts(strip->contextMenu(scenes[0], nullptr)), (QStringList{"Yeniden Adlandır", "Kapat"}));
  // Every scene open: only the new-scene entry.
  EXPECT_EQ(texts(strip->plusMenu(nullptr)), QStringList{"Yeni Sahne…"});
  EXPECT_TRUE(tab(0)->live());
}

TEST_F(ChromeTabs, OtherScenesCanBeOpenedAndTheOthersClosed) {
  Switcher& s = open(3, 0);
  s.setEditorTabs({scenes[0].id, scenes[1].id});
  s.program().goToScene(scenes[0].id);
  EXPECT_EQ(texts(strip->contextMenu(scenes[1], nullptr)),
            (QStringList{"Yeniden Adlandır", "Ekrana Getir", "Kapat", "Diğerlerini Kapat"}));
  const QStringList plus = texts(strip->plusMenu(nullptr));
  EXPECT_EQ(plus, (QStringList{"Yeni Sahne…", "Sahne 3"}));  // under the "Sahne Aç" section
  strip->closeOthers(scenes[1]);
  EXPECT_EQ(s.editorTabs(), std::vector<QUuid>{scenes[1].id});
  EXPECT_EQ(s.editingSceneID(), scenes[1].id);
  // Up to five tabs the strip hugs them; from six it takes the width it is given.
  for (int i = 3; i < 6; ++i) {
    s.sceneList().addScene(makeScene(QStringLiteral("Ek %1").arg(i), {}));
  }
  for (const StudioScene& scene : s.sceneList().scenes()) s.setEditingSceneID(scene.id);
  QApplication::processEvents();
  EXPECT_EQ(strip->tabs().size(), 6u);
  EXPECT_EQ(strip->scrollArea()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}
