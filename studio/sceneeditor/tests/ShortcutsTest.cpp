// The editor's keys, pressed on a window that shows the editor: which keys
// act, which go on to the focused widget, and when the beep sounds.

#include "studio/sceneeditor/EditorShortcuts.h"
#include "studio/sceneeditor/EditorWindows.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "engine/textfit/TextFit.h"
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
  void keyPressEvent(QKeyEvent* event) override {
    // The test presses modifiers as keys of their own first.
    const int key = event->key();
    if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta) ++presses;
    event->ignore();
  }
};

class ShortcutsTest : public SwitcherTest {
 public:
  void SetUp() override {
    StudioScene scene = makeScene("S", {Layer::make("A", LayerKind::Shape{}, NRect{0.4, 0.4, 0.2, 0.2})});
    layerID = scene.layers[0].id;
    writeScenes({scene});
    // The switcher's upkeep measures texts as the app does, so it agrees with
    // the fitting of each edit and adds no change of its own between keys.
    services.measure = [](const QString& text, const TextStyle& style, double wrap) {
      const TextFit::Metrics m = TextFit::measure(text, style, wrap);
      return std::array<double, 4>{m.width, m.lineSpan, m.capHeight, m.descent};
    };
    sw = &start();
    sw->setEditingSceneID(scene.id);
    shortcuts = EditorShortcuts::install(*sw);
    ASSERT_NE(shortcuts, nullptr);
    StudioMotion::setInstant(true);
    shortcuts->setBeep([this] { ++beeps; });
    field = new QLineEdit(&window);
    probe = new Probe(&window);
    probe->setFocusPolicy(Qt::StrongFocus);
    probe->setGeometry(0, 40, 200, 100);
    window.resize(300, 200);
    registerEditorWindow(&window);
    show(window);
    probe->setFocus();
  }
  void TearDown() override {
    if (shortcuts) shortcuts->setBeep({});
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
    const int before = probe->presses;
    const QString fieldBefore = field->text();
    QTest::keyClick(target, key, mods);
    return probe->presses == before && field->text() == fieldBefore;
  }
  const StudioScene scene() const { return *sw->editingScene(); }
  Layer layer() const { return scene().layers[0]; }

  Switcher* sw = nullptr;
  QUuid layerID;
  QWidget window;
  QLineEdit* field = nullptr;
  Probe* probe = nullptr;
  int beeps = 0;
  EditorShortcuts* shortcuts = nullptr;
};

TEST_F(ShortcutsTest, KeysActOnTheSelectionAndBeepWhenNothingCouldBeDone) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool selected;
    bool consumed;
    int beeps;
    std::function<void(ShortcutsTest&)> check;
    std::optional<double> rotation = std::nullopt;  // set on the layer before the key
  };
  const Case cases[] = {
      {Qt::Key_R, Qt::ControlModifier, false, false, 0, {}},
      {Qt::Key_Right, Qt::ShiftModifier, true, true, 0,
       [](ShortcutsTest& t) { EXPECT_NEAR(t.layer().frame.x, 0.41, 1e-12); }},
      {Qt::Key_Left, Qt::NoModifier, true, true, 0,
       [](ShortcutsTest& t) { EXPECT_NEAR(t.layer().frame.x, 0.408, 1e-12); }},
      {Qt::Key_Right, Qt::NoModifier, false, false, 0, {}},
      {Qt::Key_Right, Qt::AltModifier, true, true, 0, [](ShortcutsTest& t) { EXPECT_EQ(t.layer().rotation, 1); }},
      {Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier, true, true, 0,
       [](ShortcutsTest& t) { EXPECT_EQ(t.layer().rotation, -5); }, 10},
      {Qt::Key_G, Qt::ShiftModifier | Qt::ControlModifier, true, true, 1, {}},  // nothing grouped to undo
      {Qt::Key_Escape, Qt::NoModifier, false, false, 0, {}},
      {Qt::Key_Escape, Qt::NoModifier, true, true, 0, [](ShortcutsTest& t) { EXPECT_TRUE(t.sw->selection().isEmpty()); }},
      {Qt::Key_Q, Qt::ControlModifier, true, false, 0, {}},
      {Qt::Key_T, Qt::ShiftModifier, false, false, 0, {}},
      {Qt::Key_Plus, Qt::ControlModifier, false, true, 0, [](ShortcutsTest& t) { EXPECT_GT(Navigation::of(*t.sw).canvasZoom(), 1); }},
      {Qt::Key_0, Qt::ControlModifier, false, true, 0, [](ShortcutsTest& t) { EXPECT_EQ(Navigation::of(*t.sw).canvasZoom(), 1); }},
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
    if (c.rotation) {
      StudioScene turned = scene();
      turned.layers[0].rotation = c.rotation;
      sw->sceneList().updateScene(turned);
      advance(2);
    }
    sw->setSelection(c.selected ? Selection{layerID} : Selection{});
    beeps = 0;
    EXPECT_EQ(press(c.key, c.mods), c.consumed) << "row " << n;
    EXPECT_EQ(beeps, c.beeps) << "row " << n;
    if (c.check) c.check(*this);
    ++n;
  }
}

TEST_F(ShortcutsTest, LettersAddLayersButATextFieldKeepsItsKeys) {
  EXPECT_TRUE(press(Qt::Key_T));
  EXPECT_EQ(scene().layers.size(), 2u);
  EXPECT_EQ(sw->selection(), Selection{scene().layers.back().id});
  EXPECT_TRUE(press(Qt::Key_R));
  EXPECT_EQ(scene().layers.back().name, localized("Kutu"));

  field->setFocus();
  QTest::keyClick(field, Qt::Key_T, Qt::NoModifier, -1);
  QTest::keyClicks(field, "r");
  EXPECT_EQ(field->text(), "tr");
  EXPECT_EQ(scene().layers.size(), 3u);
  EXPECT_FALSE(EditorShortcuts::isEditorFocused());
}

TEST_F(ShortcutsTest, AWindowWithoutTheEditorGetsNoShortcut) {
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

TEST_F(ShortcutsTest, PasteRunsOnceWithTheMenuShortcutBeside) {
  int menuPastes = 0;
  auto* action = new QAction(&window);
  action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_V));
  window.addAction(action);
  QObject::connect(action, &QAction::triggered, [&] { ++menuPastes; });
  sw->setSelection({layerID});
  EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
  EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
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
  ASSERT_EQ(scene().layers.size(), 4u);
  ASSERT_TRUE(press(Qt::Key_G, Qt::ControlModifier));
  ASSERT_EQ(scene().groups.size(), 1u);
  advance(2);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(press(Qt::Key_Right, Qt::AltModifier));
  EXPECT_EQ(scene().layers.back().rotation, 3);
  // Turns in quick succession are one undo step; the group stays.
  ASSERT_TRUE(press(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_EQ(scene().layers.back().rotation, std::nullopt);
  EXPECT_EQ(scene().groups.size(), 1u);

  // The title's text goes to a text field elsewhere.
  sw->setSelection({title});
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
  QGuiApplication::clipboard()->setMimeData(data);
  probe->setFocus();
  ASSERT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(scene().layers.back().name, "kapak");
  EXPECT_TRUE(scene().layers.back().kind.is<LayerKind::Image>());
}

}  // namespace

namespace {

// Repeated turns and nudges of the same layers fold into one undo step while
// each follows the last within the history's one-second window.
TEST_F(ShortcutsTest, RepeatedTurnsAndNudgesMergeWithinTheWindow) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    double pause;  // seconds between the presses
    int undos;     // Ctrl+Z presses that bring the layer back
  };
  const Case cases[] = {{Qt::Key_Right, Qt::AltModifier, 0, 1},
                        {Qt::Key_Right, Qt::AltModifier, 0.9, 1},
                        {Qt::Key_Right, Qt::AltModifier, 1.5, 3},
                        {Qt::Key_Down, Qt::ShiftModifier, 0.5, 1},
                        {Qt::Key_Down, Qt::ShiftModifier, 1.0, 3}};
  for (const Case& c : cases) {
    advance(2);
    sw->setSelection({layerID});
    const Layer before = layer();
    for (int i = 0; i < 3; ++i) {
      if (i) advance(c.pause);
      ASSERT_TRUE(press(c.key, c.mods));
    }
    ASSERT_NE(layer(), before);
    for (int i = 0; i < c.undos; ++i) {
      EXPECT_NE(layer(), before) << "pause " << c.pause << ", undo " << i;
      ASSERT_TRUE(press(Qt::Key_Z, Qt::ControlModifier));
    }
    EXPECT_EQ(layer(), before) << "pause " << c.pause;
  }
}

// Shift with 1, 2 and 0 goes by the key's place on the keyboard, whatever the
// layout types there: by the XKB key code a real key carries, else by the
// digit synthesized keys carry.
TEST_F(ShortcutsTest, ShiftDigitsGoByTheKeysPlace) {
  Navigation::of(*sw).canvasBase = QSizeF(960, 540);  // an output pixel per half point: actual size is zoom 2
  Navigation::of(*sw).canvasAreaRect = QRectF(0, 0, 1200, 800);
  sw->setSelection({layerID});
  struct Case {
    const char* what;
    Qt::Key key;
    quint32 scanCode;
    QString text;
    double zoom;  // none of them when 0
  };
  // Layer A (0.4, 0.4, 0.2, 0.2) fills (800 − 200) / (540 × 0.2) of the zoom.
  const double selectionZoom = 600.0 / 108;
  const Case cases[] = {
      {"Shift+0 by digit", Qt::Key_0, 0, ")", 2},
      {"Shift+1 by digit", Qt::Key_1, 0, "!", 1},
      {"Shift+2 by digit", Qt::Key_2, 0, "@", selectionZoom},
      {"Shift+0, Turkish Q", Qt::Key_Equal, 19, "=", 2},
      {"Shift+1, US", Qt::Key_Exclam, 10, "!", 1},
      {"Shift+2, Turkish Q", Qt::Key_Apostrophe, 11, "'", selectionZoom},
      {"! from another key", Qt::Key_Exclam, 61, "!", 0},
      {"@ without its key code", Qt::Key_At, 0, "@", 0},
  };
  for (const Case& c : cases) {
    Navigation::of(*sw).setCanvasZoom(3);
    QWidget* target = QApplication::focusWidget();
    ASSERT_EQ(target, probe);
    QKeyEvent override(QEvent::ShortcutOverride, c.key, Qt::ShiftModifier, c.scanCode, 0, 0, c.text);
    override.ignore();
    QApplication::sendEvent(target, &override);
    EXPECT_EQ(override.isAccepted(), c.zoom > 0) << c.what;
    EXPECT_NEAR(Navigation::of(*sw).canvasZoom(), c.zoom > 0 ? c.zoom : 3, 1e-9) << c.what;
  }
  // The same through the whole key path, as QTest types it.
  Navigation::of(*sw).setCanvasZoom(3);
  EXPECT_TRUE(press(Qt::Key_0, Qt::ShiftModifier));
  EXPECT_NEAR(Navigation::of(*sw).canvasZoom(), 2, 1e-9);
  EXPECT_TRUE(press(Qt::Key_1, Qt::ShiftModifier));
  EXPECT_NEAR(Navigation::of(*sw).canvasZoom(), 1, 1e-9);
}

}  // namespace
