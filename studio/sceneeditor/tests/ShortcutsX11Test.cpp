// Shift with 1, 2 and 0 from key events of a real X server, on a US and on a
// Turkish Q keyboard layout, where Shift+2 types "'" and Shift+0 "=". The test
// starts Xvfb, sets the layout with setxkbmap and runs itself again on it;
// the keys go through the server and the X11 platform's own key translation.

#include "studio/sceneeditor/EditorShortcuts.h"
#include "studio/sceneeditor/EditorWindows.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/ChildRun.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// X11 key codes of the digit row.
constexpr uint8_t kOne = 10, kTwo = 11, kZero = 19;

// A focusable widget that counts the key presses that reach it.
class X11Probe : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++presses;
    event->ignore();
  }
};

// Keeps the text of each key the shortcuts are asked about.
class SeenTexts : public QObject {
 public:
  QString last;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) last = static_cast<QKeyEvent*>(event)->text();
    return false;
  }
};

// Presses and releases a key with Shift held, through the X server.
void shiftClick(xcb_connection_t* c, xcb_window_t window, uint8_t keycode) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  for (const bool press : {true, false}) {
    xcb_key_press_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    e.detail = keycode;
    e.time = XCB_CURRENT_TIME;
    e.root = screen->root;
    e.event = window;
    e.child = XCB_NONE;
    e.event_x = 20;
    e.event_y = 60;
    e.state = XCB_MOD_MASK_SHIFT;
    e.same_screen = 1;
    xcb_send_event(c, 0, window, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&e));
  }
  xcb_flush(c);
}

class ShortcutsX11Test : public SwitcherTest {
 protected:
  void runOnServer(const QString& layout);
};

// On the X server, with the layout the parent set.
void ShortcutsX11Test::runOnServer(const QString& layout) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  StudioScene scene = makeScene("S", {Layer::make("A", LayerKind::Shape{}, NRect{0.4, 0.4, 0.2, 0.2})});
  const QUuid layerID = scene.layers[0].id;
  writeScenes({scene});
  Switcher& sw = start();
  sw.setEditingSceneID(scene.id);
  sw.setSelection({layerID});
  Navigation::of(sw).canvasBase = QSizeF(960, 540);  // actual size is zoom 2
  Navigation::of(sw).canvasAreaRect = QRectF(0, 0, 1200, 800);
  EditorShortcuts::install(sw);
  StudioMotion::setInstant(true);
  SeenTexts seen;
  qApp->installEventFilter(&seen);  // after the shortcuts' filter, so it sees every key first

  QWidget window;
  window.resize(300, 200);
  auto* probe = new X11Probe(&window);
  probe->setFocusPolicy(Qt::StrongFocus);
  probe->setGeometry(0, 40, 200, 100);
  registerEditorWindow(&window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  probe->setFocus();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == probe; }));

  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  struct Case {
    uint8_t keycode;
    QString usText, trText;
    double zoom;
  };
  // Layer A (0.4, 0.4, 0.2, 0.2) fills (800 − 200) / (540 × 0.2) of the zoom.
  const Case cases[] = {{kZero, ")", "=", 2}, {kOne, "!", "!", 1}, {kTwo, "@", "'", 600.0 / 108}};
  for (const Case& c : cases) {
    Navigation::of(sw).setCanvasZoom(3);
    seen.last.clear();
    shiftClick(x11->connection(), static_cast<xcb_window_t>(window.winId()), c.keycode);
    EXPECT_TRUE(waitUntil([&] { return std::abs(Navigation::of(sw).canvasZoom() - c.zoom) < 1e-9; }))
        << "key " << int(c.keycode) << ": zoom " << Navigation::of(sw).canvasZoom();
    EXPECT_EQ(seen.last, layout == QLatin1String("tr") ? c.trText : c.usText) << "key " << int(c.keycode);
  }
  QTest::qWait(50);  // a key that went on would have arrived by now
  EXPECT_EQ(probe->presses, 0);
  qApp->removeEventFilter(&seen);
  StudioMotion::setInstant(false);
}

TEST_F(ShortcutsX11Test, ShiftDigitsFireOnRealKeysOfEveryLayout) {
  if (qEnvironmentVariableIsSet("PELLAVO_X11_KEYS")) {
    runOnServer(qEnvironmentVariable("PELLAVO_X11_LAYOUT"));
    return;
  }
  QProcess server;
  // Without -noreset the server starts over, with its own us keymap, each
  // time its last client leaves: setxkbmap's layout would be gone before
  // the keys are pressed.
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                         QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("640x480x24")});
  ASSERT_TRUE(server.waitForStarted(5000));
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
  ASSERT_TRUE(number.contains('\n')) << server.readAllStandardError().toStdString();
  const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  for (const QString& layout : {QStringLiteral("us"), QStringLiteral("tr")}) {
    QProcess setLayout;
    setLayout.start(QStringLiteral("setxkbmap"), {QStringLiteral("-display"), display, layout});
    ASSERT_TRUE(setLayout.waitForFinished(10000));
    ASSERT_EQ(setLayout.exitCode(), 0) << setLayout.readAllStandardError().toStdString();
    // setxkbmap succeeds whether or not the server keeps the keymap: the
    // keys below would test the us layout under the other layout's name.
    QProcess keymap;
    keymap.start(QStringLiteral("xkbcomp"), {QStringLiteral("-xkb"), display, QStringLiteral("-")});
    ASSERT_TRUE(keymap.waitForFinished(10000));
    const QString symbols = QString::fromLatin1(keymap.readAllStandardOutput());
    ASSERT_TRUE(symbols.contains(QRegularExpression(QStringLiteral("xkb_symbols \"[^\"]*\\+%1[+(\"]").arg(layout))))
        << layout.toStdString() << "\n" << symbols.section(QLatin1Char('\n'), 0, 20).toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("PELLAVO_X11_LAYOUT"), layout);
    const ChildRun run = runTestsInChild("ShortcutsX11Test.ShiftDigitsFireOnRealKeysOfEveryLayout", env,
                                         QStringLiteral("PELLAVO_X11_KEYS"));
    EXPECT_EQ(run.exitCode, 0) << layout.toStdString() << "\n" << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
  }
  server.terminate();
  if (!server.waitForFinished(5000)) server.kill();
}

}  // namespace
