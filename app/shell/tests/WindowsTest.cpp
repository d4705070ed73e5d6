/*
 * Tests the shell's windows against a fake studio: opening by name, sizes, stored settings,
 * locale, menus and shortcuts. Each test builds a fixture whose fake world, settings file and
 * window opener are its own, then drives real Qt widgets and reads the results from the widgets or
 * from the world's journal of calls. Settings and locale have to be in place before the fixture
 * first hands out its opener or a main window is built from it. Steps that the window system or an
 * animation finishes later are waited for.
 */
#include "app/shell/AppWindows.h"
#include "app/shell/RootView.h"
#include "app/shell/StudioMenus.h"
#include "app/shell/tests/Fakes.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QJsonObject>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace pellavo;
using pellavo::test::FakeWorld;

namespace {

// Builds the real scene editor and notes the width it was asked for, so the list's length also
// tells how many editors were made.
class RecordingContents : public WindowContents {
 public:
  QWidget* makeSceneEditor(SwitcherModel& sw, int width) override {
    inspectorWidths.push_back(width);
    return WindowContents::makeSceneEditor(sw, width);
  }
  std::vector<int> inspectorWidths;
};

// Member order matters: the settings file's path is taken from `dir`, which must exist first, and
// `opener` stands last so that it is destroyed before the objects it was built from.
struct WindowFixture {
  FakeWorld world;
  RecordingContents contents;
  QTemporaryDir dir;
  Defaults defaults{dir.path() + QStringLiteral("/d.json"), {}};
  QLocale locale{QStringLiteral("tr_TR")};
  std::unique_ptr<WindowOpener> opener;

  // Made on the first call, so a test can still replace `locale` or store a setting before it.
  // Later calls give the same opener, which is what makes opening a window twice meaningful.
  WindowOpener& open() {
    if (!opener) opener = std::make_unique<WindowOpener>(world.sw, contents, locale, defaults);
    return *opener;
  }
};

// Qt counts a minimised window as visible, so one that was minimised is still counted here; hidden
// leftovers are not.
int topLevelsNamed(const QString& name) {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) ++n;
  return n;
}

}  // namespace

TEST(Windows, EditorOpenedTwiceIsOneWindow) {
  WindowFixture f;
  QWidget* first = f.open().open(QStringLiteral("editor"));
  ASSERT_NE(first, nullptr);
  first->showMinimized();
  QWidget* second = f.open().open(QStringLiteral("editor"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(topLevelsNamed(QStringLiteral("editor")), 1);
  EXPECT_EQ(first->size(), QSize(1400, 860));
  // One recorded width means the second open did not build the editor's contents again.
  EXPECT_EQ(f.contents.inspectorWidths.size(), 1u);
  EXPECT_EQ(f.open().open(QStringLiteral("nothing")), nullptr);
}

TEST(Windows, InspectorWidthComesFromTheSettingOr288) {
  for (const auto& [stored, expected] : {std::pair{std::optional<double>(400), 400}, {std::nullopt, 288}}) {
    WindowFixture f;
    // With nothing stored the setting stays absent, which is the case that must give 288. A fresh
    // fixture per pass keeps the 400 out of it.
    if (stored) {
      ASSERT_TRUE(f.defaults.set(QStringLiteral("editor.inspectorWidth"), *stored).ok());
    }
    QWidget* editor = f.open().open(QStringLiteral("editor"));
    ASSERT_EQ(f.contents.inspectorWidths, std::vector<int>{expected});
    EXPECT_EQ(editor->findChild<QWidget*>(QStringLiteral("inspector"))->width(), expected);
  }
}

TEST(Windows, MainWindowSizeAndMinimum) {
  WindowFixture f;
  MainWindow window(f.world.sw, f.world.neighbours(), f.contents, f.open(), f.locale);
  window.show();
  EXPECT_EQ(window.size(), QSize(1400, 880));
  // Below the minimum both ways, so Qt holds the window at 1040 by 700.
  window.resize(600, 400);
  EXPECT_EQ(window.size(), QSize(1040, 700));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Pellavo"));
}

// A restart opens the main window as it was left: maximised again with the
// frame it had before kept for un-maximising, or in its own frame.
TEST(Windows, MainWindowOpensWhereItWasLeft) {
  struct Case {
    const char* name;
    bool maximized;
  };
  for (const Case& c : {Case{"maximised", true}, Case{"in a frame", false}}) {
    SCOPED_TRACE(c.name);
    WindowFixture f;
    // Larger than the 1040 by 700 minimum, so it is not clamped, and unlike the 1400 by 880
    // default, so a window that ignored what was stored would fail.
    const QRect normal(40, 30, 1100, 720);
    {
      // The inner scope destroys this window before the next is built, as quitting would; the two
      // share only the settings.
      MainWindow window(f.world.sw, f.world.neighbours(), f.contents, f.open(), f.locale, &f.defaults);
      window.show();
      window.setGeometry(normal);
      if (c.maximized) {
        window.showMaximized();
        ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
      }
    }
    MainWindow again(f.world.sw, f.world.neighbours(), f.contents, f.open(), f.locale, &f.defaults);
    again.show();
    EXPECT_EQ(again.isMaximized(), c.maximized);
    EXPECT_EQ(again.normalGeometry(), normal);
    if (c.maximized) {
      again.showNormal();
      ASSERT_TRUE(test::waitUntil([&] { return !again.isMaximized(); }));
    }
    EXPECT_EQ(again.geometry(), normal);
  }
  // A frame left on a screen that is gone opens on the screen there is.
  WindowFixture f;
  // No maximised state is stored here, so the window must also come up unmaximised.
  ASSERT_TRUE(f.defaults.set(QStringLiteral("window.main"), QJsonObject{{"x", 9000}, {"y", 9000}, {"width", 1100}, {"height", 720}}).ok());
  MainWindow window(f.world.sw, f.world.neighbours(), f.contents, f.open(), f.locale, &f.defaults);
  window.show();
  // Only the top left corner is checked, so a screen smaller than 1100 by 720 does not fail the
  // test.
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window.geometry().topLeft()));
  EXPECT_FALSE(window.isMaximized());
}

TEST(Windows, EveryWindowTakesTheApplicationLocale) {
  for (const auto& [name, month] : {std::pair{"en_US", "December"}, {"tr_TR", "Aralık"}}) {
    SCOPED_TRACE(name);
    WindowFixture f;
    // Must come before the first `f.open()`, which builds the opener with this locale.
    f.locale = QLocale(QString::fromLatin1(name));
    MainWindow window(f.world.sw, f.world.neighbours(), f.contents, f.open(), f.locale);
    QWidget* review = f.open().open(QStringLiteral("review"));
    QWidget* editor = f.open().open(QStringLiteral("editor"));
    // The cast gives the list one element type, since `&window` is a `MainWindow*`.
    for (QWidget* w : {static_cast<QWidget*>(&window), review, editor}) {
      EXPECT_EQ(w->locale().name(), QString::fromLatin1(name));
      EXPECT_EQ(w->locale().monthName(12), QString::fromUtf8(month));
    }
  }
}

// With PELLAVO_SHELL_SHOTS set, writes the main window and each open menu as
// PNGs there, for a person to look at.
TEST(Windows, Screenshots) {
  const QString folder = qEnvironmentVariable("PELLAVO_SHELL_SHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "PELLAVO_SHELL_SHOTS not set";
  QDir().mkpath(folder);
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  WindowFixture f;
  for (int i = 1; i <= 4; ++i) f.world.sw.shots.push_back({QStringLiteral("s%1").arg(i), QStringLiteral("Sahne %1").arg(i)});
  f.world.moments.taps = {{QStringLiteral("a"), QStringLiteral("Alkış"), std::nullopt},
                          {QStringLiteral("b"), QStringLiteral("Konfeti"), std::nullopt}};
  f.world.moments.holds = {{QStringLiteral("c"), QStringLiteral("Yağmur"), QChar(u'y')}};
  MainWindow window(f.world.sw, f.world.neighbours(), f.contents, f.open(), f.locale);
  window.show();
  emit f.world.services.filmEnded();
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return pellavo::test::contains(f.world.journal, "film:end"); }));
  // After the cross-fade, so that the studio page is fully there.
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return window.rootView()->current()->graphicsEffect() == nullptr; }));
  ASSERT_TRUE(window.grab().save(folder + QStringLiteral("/main.png")));
  for (QAction* entry : window.menuBar()->actions()) {
    QMenu* menu = entry->menu();
    // `popup` returns at once, where `exec` would block until the menu closed; the events are then
    // processed so that the menu is up before it is grabbed.
    menu->popup(window.mapToGlobal(window.menuBar()->actionGeometry(entry).bottomLeft()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu->grab().save(folder + QStringLiteral("/menu-") + menu->objectName() + QStringLiteral(".png")));
    menu->hide();
  }
}

// Real key presses in the editor window reach the main window's menu actions,
// and the undo key goes to a text field only while it can undo.
TEST(Windows, ShortcutsWorkInTheEditorWindow) {
  WindowFixture f;
  f.world.sw.shots = {{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}};
  // Gives the scene one step to undo, for the second Ctrl+Z below.
  f.world.sw.historySteps = 1;
  MainWindow window(f.world.sw, f.world.neighbours(), f.contents, f.open(), f.locale);
  window.show();
  UndoKeyFilter undoKeys;
  // Installed on the application, the filter sees key events before the widget they are meant for,
  // in whichever window.
  qApp->installEventFilter(&undoKeys);
  QWidget* editor = f.open().open(QStringLiteral("editor"));
  auto* field = new QLineEdit(editor);
  field->show();
  editor->activateWindow();
  // Keyboard focus and window shortcuts depend on the active window, so the field is focused only
  // once the editor is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  field->setFocus();

  // Ctrl+2 picks the second shot, whose id is "b", though the key is pressed in the editor and not
  // in the main window.
  QTest::keyClick(editor, Qt::Key_2, Qt::ControlModifier);
  EXPECT_TRUE(pellavo::test::contains(f.world.journal, "program:b"));

  // One typed letter gives the field exactly one thing to undo: the first Ctrl+Z empties it and
  // must leave the journal without "sceneUndo".
  QTest::keyClicks(field, QStringLiteral("x"));
  ASSERT_TRUE(field->isUndoAvailable());
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field->text(), QString());
  EXPECT_FALSE(pellavo::test::contains(f.world.journal, "sceneUndo"));
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);  // nothing left in the field: the scene's history
  EXPECT_TRUE(pellavo::test::contains(f.world.journal, "sceneUndo"));
  qApp->removeEventFilter(&undoKeys);
}
