// The editor's keys, pressed on a window that shows the editor: which keys
// act, which go on to the focused widget, and when the beep sounds.

#include "studio/editor/EditorShortcuts.h"
#include "studio/editor/EditorWindows.h"
#include "studio/look/StudioMotion.h"
#include "studio/switcher/tests/SwitcherFixture.h"
#include "support/Localized.h"

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// A focusable widget that counts the key presses that reach it.
class Probe : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  // Ignoring the event lets it travel on to the parent, as with a widget that has no use for the
  // key. Counting modifiers would make one Ctrl+Q look like two presses.
  void keyPressEvent(QKeyEvent* event) override {
    // The test presses modifiers as keys of their own first.
    const int key = event->key();
    if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta) ++presses;
    event->ignore();
  }
};

// Shows a window registered as an editor window, holding a probe and a text field, over a scene
// with one layer. The probe has the focus at the start, so a key that the editor leaves alone
// shows up in its count.
class ShortcutsTest : public SwitcherTest {
 public:
  void SetUp() override {
    StudioScene scene = makeScene("S", {Layer::make("A", LayerKind::Shape{}, NRect{0.4, 0.4, 0.2, 0.2})});
    layerID = scene.layers[0].id;
    writeScenes({scene});
    sw = &start();
    sw->setEditingSceneID(scene.id);
    EditorShortcuts::install(*sw);
    StudioMotion::setInstant(true);
    // The hook is shared by the whole process and this function holds the fixture, so TearDown()
    // must replace it before the fixture is destroyed.
    EditorShortcuts::beep() = [this] { ++beeps; };
    field = new QLineEdit(&window);
    probe = new Probe(&window);
    probe->setFocusPolicy(Qt::StrongFocus);
    probe->setGeometry(0, 40, 200, 100);
    window.resize(300, 200);
    registerEditorWindow(&window);
    show(window);
    // Comes after the window is active, because a key goes to the widget that holds the
    // application's focus.
    probe->setFocus();
  }
  void TearDown() override {
    EditorShortcuts::beep() = [] { QApplication::beep(); };
    StudioMotion::setInstant(false);
  }
  static void show(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  // Presses a key on the focused widget; true when the editor took it.
  bool press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    // Whether the editor took the key is inferred from what did not happen: the probe counted
    // nothing and the field's text stayed the same. The focus must therefore be on one of these
    // two for the answer to mean anything.
    const int before = probe->presses;
    const QString fieldBefore = field->text();
    QTest::keyClick(target, key, mods);
    return probe->presses == before && field->text() == fieldBefore;
  }
  // Returns a copy, so a test has to call it again after each key to see the change. It needs an
  // edited scene, since the optional is read without a check.
  const StudioScene scene() const { return *sw->editingScene(); }
  Layer layer() const { return scene().layers[0]; }

  Switcher* sw = nullptr;
  QUuid layerID;
  QWidget window;
  QLineEdit* field = nullptr;
  Probe* probe = nullptr;
  int beeps = 0;
};

// Tells three outcomes apart: a key that acts, a key that passes on to the focused widget without
// a sound, and a key that the editor takes but can do nothing with, which beeps.
TEST_F(ShortcutsTest, KeysActOnTheSelectionAndBeepWhenNothingCouldBeDone) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool selected;
    bool consumed;
    int beeps;
    std::function<void(ShortcutsTest&)> check;
  };
  // The rows share one scene, so their order matters. The frame's x goes from 0.4 by 0.01 to 0.41
  // with Shift, then back by 0.002 to 0.408 without it. The rotation goes to 1 and then, by 15 the
  // other way, to -14. Delete empties the scene, undo brings the layer back and redo removes it
  // again, which leaves the last redo nothing to do.
  const Case cases[] = {
      {Qt::Key_R, Qt::ControlModifier, false, false, 0, {}},
      {Qt::Key_Right, Qt::ShiftModifier, true, true, 0,
       [](ShortcutsTest& t) { EXPECT_NEAR(t.layer().frame.x, 0.41, 1e-12); }},
      {Qt::Key_Left, Qt::NoModifier, true, true, 0,
       [](ShortcutsTest& t) { EXPECT_NEAR(t.layer().frame.x, 0.408, 1e-12); }},
      {Qt::Key_Right, Qt::NoModifier, false, false, 0, {}},
      {Qt::Key_Right, Qt::AltModifier, true, true, 0, [](ShortcutsTest& t) { EXPECT_EQ(t.layer().rotation, 1); }},
      {Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier, true, true, 0,
       [](ShortcutsTest& t) { EXPECT_EQ(t.layer().rotation, -14); }},
      {Qt::Key_G, Qt::ShiftModifier | Qt::ControlModifier, true, true, 1, {}},  // nothing grouped to undo
      {Qt::Key_Escape, Qt::NoModifier, false, false, 0, {}},
      {Qt::Key_Escape, Qt::NoModifier, true, true, 0, [](ShortcutsTest& t) { EXPECT_TRUE(t.sw->selection().isEmpty()); }},
      {Qt::Key_Q, Qt::ControlModifier, true, false, 0, {}},
      {Qt::Key_T, Qt::ShiftModifier, false, false, 0, {}},
      {Qt::Key_Plus, Qt::ControlModifier, false, true, 0, [](ShortcutsTest& t) { EXPECT_GT(t.sw->canvasZoom(), 1); }},
      {Qt::Key_0, Qt::ControlModifier, false, true, 0, [](ShortcutsTest& t) { EXPECT_EQ(t.sw->canvasZoom(), 1); }},
      {Qt::Key_Delete, Qt::NoModifier, true, true, 0,
       [](ShortcutsTest& t) { EXPECT_TRUE(t.scene().layers.empty()); }},
      {Qt::Key_Z, Qt::ControlModifier, false, true, 0,
       [](ShortcutsTest& t) { EXPECT_EQ(t.scene().layers.size(), 1u); }},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, true, 0,
       [](ShortcutsTest& t) { EXPECT_TRUE(t.scene().layers.empty()); }},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, true, 1, {}},  // nothing left to redo
  };
  int n = 0;
  for (const Case& c : cases) {
    advance(2);  // each key its own undo step
    // Set anew for each row, so a row does not depend on the selection that an earlier key left
    // behind.
    sw->setSelection(c.selected ? Selection{layerID} : Selection{});
    beeps = 0;
    EXPECT_EQ(press(c.key, c.mods), c.consumed) << "row " << n;
    EXPECT_EQ(beeps, c.beeps) << "row " << n;
    if (c.check) c.check(*this);
    ++n;
  }
}

// The same two letters are pressed twice: with the probe focused each adds a layer, taking the
// scene from one to three, and with the field focused they are typed as text.
TEST_F(ShortcutsTest, LettersAddLayersButATextFieldKeepsItsKeys) {
  EXPECT_TRUE(press(Qt::Key_T));
  EXPECT_EQ(scene().layers.size(), 2u);
  // A new layer goes to the end of the list and becomes the whole selection.
  EXPECT_EQ(sw->selection(), Selection{scene().layers.back().id});
  EXPECT_TRUE(press(Qt::Key_R));
  EXPECT_EQ(scene().layers.back().name, localized("Kutu"));

  field->setFocus();
  QTest::keyClick(field, Qt::Key_T, Qt::NoModifier, -1);
  QTest::keyClicks(field, "r");
  EXPECT_EQ(field->text(), "tr");
  EXPECT_EQ(scene().layers.size(), 3u);
  // The field sits in a registered editor window, yet the editor does not count as focused while
  // text is being typed.
  EXPECT_FALSE(EditorShortcuts::isEditorFocused());
}

TEST_F(ShortcutsTest, AWindowWithoutTheEditorGetsNoShortcut) {
  // Never passed to registerEditorWindow(), which is the difference from the fixture's window. The
  // letter that adds a layer there reaches this probe instead.
  QWidget other;
  auto* otherProbe = new Probe(&other);
  otherProbe->setFocusPolicy(Qt::StrongFocus);
  other.resize(200, 100);
  show(other);
  otherProbe->setFocus();
  QTest::keyClick(otherProbe, Qt::Key_T);
  EXPECT_EQ(otherProbe->presses, 1);
  EXPECT_EQ(scene().layers.size(), 1u);
  EXPECT_FALSE(EditorShortcuts::isEditorFocused());
}

// A menu action with the same keys lives in the same window, so one Ctrl+V could be handled by the
// action, by the editor or by both.
TEST_F(ShortcutsTest, PasteRunsOnceWithTheMenuShortcutBeside) {
  int menuPastes = 0;
  auto* action = new QAction(&window);
  action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_V));
  window.addAction(action);
  QObject::connect(action, &QAction::triggered, [&] { ++menuPastes; });
  sw->setSelection({layerID});
  EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
  EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
  // press() cannot tell who took the key, as a triggered action would also keep it from the probe.
  // The menu's count of 0 together with exactly one new layer shows that the editor did, and once.
  EXPECT_EQ(menuPastes, 0);
  EXPECT_EQ(scene().layers.size(), 2u);
  EXPECT_TRUE(press(Qt::Key_D, Qt::ControlModifier));
  EXPECT_EQ(scene().layers.size(), 3u);

  // A text field keeps its own Ctrl+V.
  QGuiApplication::clipboard()->setText(QStringLiteral("metin"));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "metin");
  EXPECT_EQ(menuPastes, 0);
  EXPECT_EQ(scene().layers.size(), 3u);
}

}  // namespace

namespace {

TEST_F(ShortcutsTest, AnEditingSessionFromTheKeyboard) {
  sw->setSelection({});
  ASSERT_TRUE(press(Qt::Key_T));
  const QUuid title = scene().layers.back().id;
  ASSERT_TRUE(press(Qt::Key_R));
  ASSERT_TRUE(press(Qt::Key_D, Qt::ControlModifier));
  // One layer from the fixture, then the title, the box and the copy of the box.
  ASSERT_EQ(scene().layers.size(), 4u);
  ASSERT_TRUE(press(Qt::Key_G, Qt::ControlModifier));
  ASSERT_EQ(scene().groups.size(), 1u);
  // Time moves on so that the turns do not join the grouping in one undo step; the group has to
  // survive when the turns are undone.
  advance(2);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(press(Qt::Key_Right, Qt::AltModifier));
  EXPECT_EQ(scene().layers.back().rotation, 3);
  // Undo takes the turns back (the history decides which of them merge), then nothing more.
  for (int i = 0; i < 3 && scene().layers.back().rotation; ++i) ASSERT_TRUE(press(Qt::Key_Z, Qt::ControlModifier));
  // Undo restores a missing rotation, not a rotation of 0. The loop stops as soon as it is
  // missing, after one press if the three turns were merged and after three if they were not.
  EXPECT_EQ(scene().layers.back().rotation, std::nullopt);
  EXPECT_EQ(scene().groups.size(), 1u);

  // The title's text goes to a text field elsewhere.
  sw->setSelection({title});
  // Copying a text layer also puts its text on the clipboard as plain text, which is what the
  // field can paste.
  ASSERT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), localized("Başlık Yazısı"));

  // A picture copied in a file manager arrives as a file address.
  QTemporaryDir picked;
  const QString png = picked.filePath("kapak.png");
  QImage(320, 180, QImage::Format_RGB32).save(png);
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(png)});
  // The clipboard takes ownership of the data, so the test must not delete it.
  QGuiApplication::clipboard()->setMimeData(data);
  // The focus has to leave the text field first, since the field keeps Ctrl+V for itself.
  probe->setFocus();
  ASSERT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
  // The layer takes the file's name without its extension.
  EXPECT_EQ(scene().layers.back().name, "kapak");
  EXPECT_TRUE(scene().layers.back().kind.is<LayerKind::Image>());
}

}  // namespace
