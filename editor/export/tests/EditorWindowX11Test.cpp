// The editor window on a real display with a window manager: its frame, title
// bar included, lies inside the screen's free area, and the window manager's
// close (what its close button sends) closes it. The test starts Xvfb and
// openbox, runs itself again on that display as the window's owner, then
// reads the frame with xcb and closes the window with wmctrl.

#include "editor/document/testing/TakeFixture.h"
#include "engine/frames/FrameStore.h"
#include "editor/panels/EditorEffects.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pellavo {
namespace {

// The window's owner, on the display the parent started.
void runProbe() {
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  FrameStore frames;
  VideoEditorWindows windows(Defaults::shared(), frames, {.alert = [](const QString& m, const QString& d) { std::printf("alert %s / %s\n", qPrintable(m), qPrintable(d)); },
       .effects = &effects});
  QTemporaryDir dir;
  editortest::writeTake(dir.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {103, 0}});
  EditorWindow* w = windows.open(dir.path());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  const QRect free = w->screen()->availableGeometry();
  std::printf("window %llu %d %d %d %d\n", static_cast<unsigned long long>(w->winId()), free.x(), free.y(), free.width(),
              free.height());
  std::fflush(stdout);
  const bool closed = test::waitUntil([&] { return windows.window(dir.path()) == nullptr; }, 60);
  std::printf(closed ? "closed\n" : "still open\n");
  std::fflush(stdout);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  std::free(r);
  return a;
}

// A CARDINAL list property of a window; empty when it is not set.
std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, const char* name) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(c, name), XCB_ATOM_CARDINAL, 0, 16), nullptr);
  std::vector<uint32_t> out;
  if (r) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    out.assign(v, v + xcb_get_property_value_length(r) / 4);
    std::free(r);
  }
  return out;
}

class Display {
 public:
  ~Display() {
    for (QProcess* p : {&wm, &server}) {
      p->kill();  // by its PID
      p->waitForFinished(5000);
    }
  }
  QProcess server, wm;
  QByteArray name;
};

TEST(EditorWindowX11, TheFrameIsOnTheScreenAndTheCloseButtonClosesIt) {
  if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_X11_PROBE")) {
    runProbe();
    return;
  }
  Display display;
  display.server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1600x1000x24")});
  ASSERT_TRUE(display.server.waitForStarted(5000));
  QByteArray number;
  while (!number.contains('\n') && display.server.waitForReadyRead(10000)) number += display.server.readAllStandardOutput();
  ASSERT_TRUE(number.contains('\n')) << display.server.readAllStandardError().toStdString();
  display.name = ':' + number.trimmed();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display.name));
  QTemporaryDir home;
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
  display.wm.setProcessEnvironment(env);
  display.wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  ASSERT_TRUE(display.wm.waitForStarted(5000)) << "openbox is in scripts/packages.txt";

  xcb_connection_t* c = xcb_connect(display.name.constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // The window manager is there once it names itself on the root window.
  const auto managed = [&] {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool set = r && xcb_get_property_value_length(r) == 4;
    std::free(r);
    return set;
  };
  ASSERT_TRUE(test::waitUntil(managed)) << display.wm.readAllStandardError().toStdString();

  QProcess probe;
  QProcessEnvironment probeEnv = env;
  probeEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  probeEnv.insert(QStringLiteral("PELLAVO_EDITOR_X11_PROBE"), QStringLiteral("1"));
  probe.setProcessEnvironment(probeEnv);
  probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EditorWindowX11.*")});
  ASSERT_TRUE(probe.waitForStarted(5000));
  QByteArray out;
  while (!out.contains("window ") || !out.mid(out.indexOf("window ")).contains('\n')) {
    if (!probe.waitForReadyRead(60000)) break;
    out += probe.readAllStandardOutput();
  }
  const qsizetype at = out.indexOf("window ");
  ASSERT_GE(at, 0) << out.toStdString() << probe.readAllStandardError().toStdString();
  const QList<QByteArray> facts = out.mid(at + 7, out.indexOf('\n', at) - at - 7).split(' ');
  ASSERT_EQ(facts.size(), 5) << out.toStdString() << probe.readAllStandardError().toStdString();
  const auto window = static_cast<xcb_window_t>(facts[0].toULongLong());
  const QRect free(facts[1].toInt(), facts[2].toInt(), facts[3].toInt(), facts[4].toInt());

  // The frame: the window's place on the root, widened by the extents the window manager drew around it.
  std::vector<uint32_t> extents;  // left, right, top, bottom
  ASSERT_TRUE(test::waitUntil([&] { return (extents = cardinals(c, window, "_NET_FRAME_EXTENTS")).size() == 4; }));
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
  ASSERT_TRUE(g && t);
  const QRect client(t->dst_x, t->dst_y, g->width, g->height);
  std::free(g);
  std::free(t);
  const QRect frame = client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
  EXPECT_GT(extents[2], 0u) << "a title bar";
  EXPECT_TRUE(free.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "×"
                                    << frame.height() << " in " << free.width() << "×" << free.height();
  EXPECT_GT(frame.width() * frame.height(), free.width() * free.height() * 9 / 10) << "it fills the screen";

  // What the close button does: the window manager asks the window to close.
  QProcess close;
  close.setProcessEnvironment(env);
  close.start(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(window)});
  ASSERT_TRUE(close.waitForFinished(10000)) << "wmctrl is in scripts/packages.txt";
  EXPECT_EQ(close.exitCode(), 0) << close.readAllStandardError().toStdString();
  EXPECT_TRUE(probe.waitForFinished(60000));
  out += probe.readAllStandardOutput();
  EXPECT_TRUE(out.contains("\nclosed\n")) << out.toStdString();
  xcb_disconnect(c);
}

}  // namespace
}  // namespace pellavo
