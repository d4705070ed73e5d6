// Under a real X server the floating window maps above others, on every
// desktop and without taking the focus. The test starts Xvfb and runs itself
// again on it as the window's owner, then reads the window with xprop.

#include "live/desk/LiveWidgetPanel.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace pellavo {
namespace {

// The window's owner, on the X server the parent started.
void runProbe() {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  LiveWidgetPanel panel(defaults, new QWidget);
  // The shared window's frame, "x y width height", when the parent shares one.
  std::vector<QRect> captured;
  if (const QList<QByteArray> a = qgetenv("PELLAVO_FLOAT_CAPTURED").split(' '); a.size() == 4)
    captured.push_back(QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()));
  panel.present(captured);
  QCoreApplication::processEvents();
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  // A round trip: everything the panel asked for has reached the server.
  free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
  std::printf("window %llu\n", static_cast<unsigned long long>(panel.winId()));
  std::fflush(stdout);
  // Keeps the window until the parent closes our input.
  while (std::getchar() != EOF) {
  }
}

// A private X server on a free display; its name, or empty when it did not start.
QByteArray startServer(QProcess& server) {
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1280x800x24")});
  if (!server.waitForStarted(5000)) return {};
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
  return number.contains('\n') ? ':' + number.trimmed() : QByteArray();
}

// This binary again, as the window's owner on the display `env` names; the
// id of the window it shows, or empty when it never said.
QByteArray startProbe(QProcess& probe, QProcessEnvironment env) {
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("PELLAVO_FLOAT_PROBE"), QStringLiteral("1"));
  probe.setProcessEnvironment(env);
  probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FloatingX11Test.MapsAbove*")});
  if (!probe.waitForStarted(5000)) return {};
  QByteArray out;
  while (!out.contains("window ") || !out.mid(out.indexOf("window ")).contains('\n')) {
    if (!probe.waitForReadyRead(20000)) break;
    out += probe.readAllStandardOutput();
  }
  const qsizetype at = out.indexOf("window ");
  if (at < 0) return {};
  return out.mid(at + 7, out.indexOf('\n', at) - at - 7).trimmed();
}

TEST(FloatingX11Test, MapsAboveStickyAndWithoutFocus) {
  if (qEnvironmentVariableIsSet("PELLAVO_FLOAT_PROBE")) {
    runProbe();
    return;
  }
  QProcess server;
  const QByteArray display = startServer(server);
  ASSERT_FALSE(display.isEmpty()) << server.readAllStandardError().toStdString();
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
  const QByteArray id = startProbe(probe, env);
  ASSERT_FALSE(id.isEmpty()) << probe.readAllStandardError().toStdString();

  QProcess xprop;
  xprop.setProcessEnvironment(env);
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::fromLatin1(id), QStringLiteral("_NET_WM_STATE"),
                                        QStringLiteral("_NET_WM_DESKTOP"), QStringLiteral("WM_HINTS")});
  ASSERT_TRUE(xprop.waitForFinished(10000));
  const QString props = QString::fromUtf8(xprop.readAllStandardOutput());
  EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_STATE_STICKY"))) << props.toStdString();
  EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << props.toStdString();
  EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295"))) << props.toStdString();

  xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const auto window = static_cast<xcb_window_t>(id.toULongLong());
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);
  free(attributes);
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  ASSERT_NE(focus, nullptr);
  EXPECT_NE(focus->focus, window);
  free(focus);
  xcb_disconnect(c);

  probe.closeWriteChannel();
  EXPECT_TRUE(probe.waitForFinished(10000));
  server.kill();  // by its PID
  server.waitForFinished(5000);
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  std::free(r);
  return a;
}

// A managed window's frame on the root: its place widened by the borders the
// window manager drew (none for a frameless one); none before it is managed.
std::optional<QRect> managedFrame(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, bool framed) {
  std::vector<uint32_t> extents{0, 0, 0, 0};
  if (framed) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, atomNamed(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    const bool set = r && xcb_get_property_value_length(r) == 16;
    if (set) {
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
      extents.assign(v, v + 4);
    }
    std::free(r);
    if (!set) return std::nullopt;
  }
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
  std::optional<QRect> frame;
  if (g && t)
    frame = QRect(t->dst_x, t->dst_y, g->width, g->height)
                .adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
  std::free(g);
  std::free(t);
  return frame;
}

// On a desktop that openbox manages, a window shared at the bottom left (where
// the floating window would go) keeps it away: the floating window maps
// clear of the shared window's frame.
TEST(FloatingX11Test, OpensClearOfASharedWindowUnderAWindowManager) {
  if (qEnvironmentVariableIsSet("PELLAVO_FLOAT_PROBE")) GTEST_SKIP() << "the probe runs the window only";
  // Stopped by their PIDs however the test ends.
  struct Processes {
    QProcess server, wm, program;
    ~Processes() {
      for (QProcess* p : {&program, &wm, &server}) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
  } run;
  QProcess &server = run.server, &wm = run.wm, &program = run.program;
  const QByteArray display = startServer(server);
  ASSERT_FALSE(display.isEmpty()) << server.readAllStandardError().toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
  QTemporaryDir home;
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
  xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t root = screen->root;
  // The shared program, a window of another program over the lower left of the
  // screen, mapped before the window manager starts: openbox takes in the
  // windows already there, while one mapped during its start may be missed.
  program.setProcessEnvironment(env);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setStandardErrorFile(QProcess::nullDevice());
  program.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("760x520+0+260"), QStringLiteral("shared")});
  ASSERT_TRUE(program.waitForStarted(5000)) << "xmessage is in x11-utils, in scripts/packages.txt";
  const auto shown = [&] {
    bool viewable = false;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !viewable; ++i) {
      xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
      viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect;
      std::free(a);
    }
    std::free(tree);
    return viewable;
  };
  ASSERT_TRUE(test::waitUntil(shown));
  wm.setProcessEnvironment(env);
  // Neither program's words are read: a pipe left unread must never hold one up.
  wm.setStandardOutputFile(QProcess::nullDevice());
  wm.setStandardErrorFile(QProcess::nullDevice());
  wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  ASSERT_TRUE(wm.waitForStarted(5000)) << "openbox is in scripts/packages.txt";

  const auto managed = [&] {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atomNamed(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool set = r && xcb_get_property_value_length(r) == 4;
    std::free(r);
    return set;
  };
  ASSERT_TRUE(test::waitUntil(managed)) << wm.readAllStandardError().toStdString();

  // Its window, once the window manager lists it.
  xcb_window_t shared = XCB_WINDOW_NONE;
  std::optional<QRect> sharedFrame;
  const auto listed = [&] {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atomNamed(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 16), nullptr);
    if (r && xcb_get_property_value_length(r) >= 4) shared = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    std::free(r);
    return shared != XCB_WINDOW_NONE && (sharedFrame = managedFrame(c, root, shared, true)).has_value();
  };
  ASSERT_TRUE(test::waitUntil(listed));
  // Without the shared window the floating window would open over it.
  ASSERT_TRUE(sharedFrame->intersects(LiveWidgetPanel::defaultFrame(QRect(0, 0, 1280, 800))));

  QProcess probe;
  QProcessEnvironment probeEnv = env;
  probeEnv.insert(QStringLiteral("PELLAVO_FLOAT_CAPTURED"), QStringLiteral("%1 %2 %3 %4")
                                                                .arg(sharedFrame->x())
                                                                .arg(sharedFrame->y())
                                                                .arg(sharedFrame->width())
                                                                .arg(sharedFrame->height()));
  const QByteArray id = startProbe(probe, probeEnv);
  ASSERT_FALSE(id.isEmpty()) << probe.readAllStandardError().toStdString();
  const auto floating = static_cast<xcb_window_t>(id.toULongLong());

  // Where the window manager let it map.
  std::optional<QRect> frame;
  const auto mapped = [&] {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, floating), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable && (frame = managedFrame(c, root, floating, false)).has_value();
  };
  ASSERT_TRUE(test::waitUntil(mapped));
  EXPECT_FALSE(frame->intersects(*sharedFrame))
      << "floating " << frame->x() << "," << frame->y() << " " << frame->width() << "×" << frame->height() << ", shared "
      << sharedFrame->x() << "," << sharedFrame->y() << " " << sharedFrame->width() << "×" << sharedFrame->height();
  EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(*frame));

  probe.closeWriteChannel();
  EXPECT_TRUE(probe.waitForFinished(10000));
  xcb_disconnect(c);
}

}  // namespace
}  // namespace pellavo
