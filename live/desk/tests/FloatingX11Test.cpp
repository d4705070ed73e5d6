// Under a real X server the floating window maps above others, on every
// desktop and without taking the focus. The test starts Xvfb and runs itself
// again on it as the window's owner, then reads the window with xprop.

#include "live/desk/LiveWidgetPanel.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <optional>
#include <vector>

namespace pellavo {
namespace {

// The window's owner, on the X server the parent started. Its settings are
// kept in the folder PELLAVO_FLOAT_HOME names, else in one of its own. Lines
// on its input: "again" hides the window and opens it again ("shown" once
// it asked for it), "frame" prints the frame it keeps ("frame x y w h");
// the end of its input ends it.
void runProbe() {
  QTemporaryDir dir;
  const QString home = qEnvironmentVariableIsSet("PELLAVO_FLOAT_HOME") ? qEnvironmentVariable("PELLAVO_FLOAT_HOME") : dir.path();
  Defaults defaults(QDir(home).filePath(QStringLiteral("defaults.json")), {});
  LiveWidgetPanel panel(defaults, new QWidget);
  // The shared window's frame, "x y width height", when the parent shares one.
  std::vector<QRect> captured;
  if (const QList<QByteArray> a = qgetenv("PELLAVO_FLOAT_CAPTURED").split(' '); a.size() == 4)
    captured.push_back(QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()));
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  // A round trip: everything the panel asked for has reached the server.
  const auto sent = [x11] { free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr)); };
  panel.present(captured);
  QCoreApplication::processEvents();
  sent();
  std::printf("window %llu\n", static_cast<unsigned long long>(panel.winId()));
  std::fflush(stdout);
  // Keeps the window, taking the parent's lines, until the parent closes our input.
  QEventLoop loop;
  QSocketNotifier input(0, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
    char buffer[256];
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) {
      loop.quit();
      return;
    }
    pending.append(buffer, n);
    while (pending.contains('\n')) {
      const QByteArray line = pending.left(pending.indexOf('\n')).trimmed();
      pending.remove(0, pending.indexOf('\n') + 1);
      if (line == "again") {
        panel.hide();
        sent();
        panel.present(captured);
        sent();
        std::printf("shown\n");
      } else if (line == "frame") {
        const QRect r = LiveWidgetPanel::storedFrame(defaults).value_or(QRect());
        std::printf("frame %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
      }
      std::fflush(stdout);
    }
  });
  loop.exec();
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

// The programs of a test, stopped by their PIDs however it ends, the last started first.
struct Programs {
  QProcess server, wm, other;
  ~Programs() {
    for (QProcess* p : {&other, &wm, &server}) {
      p->kill();
      p->waitForFinished(5000);
    }
  }
};

// openbox on the display `env` names. Its words are not read: a pipe left
// unread must never hold it up.
bool startWindowManager(QProcess& wm, const QProcessEnvironment& env) {
  wm.setProcessEnvironment(env);
  wm.setStandardOutputFile(QProcess::nullDevice());
  wm.setStandardErrorFile(QProcess::nullDevice());
  wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  return wm.waitForStarted(5000);
}

// A window manager says it manages the screen.
bool windowManaged(xcb_connection_t* c, xcb_window_t root) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, atomNamed(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool set = r && xcb_get_property_value_length(r) == 4;
  std::free(r);
  return set;
}

// On a desktop that openbox manages, a window shared at the bottom left (where
// the floating window would go) keeps it away: the floating window maps
// clear of the shared window's frame.
TEST(FloatingX11Test, OpensClearOfASharedWindowUnderAWindowManager) {
  if (qEnvironmentVariableIsSet("PELLAVO_FLOAT_PROBE")) GTEST_SKIP() << "the probe runs the window only";
  Programs run;
  QProcess &server = run.server, &wm = run.wm, &program = run.other;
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
  ASSERT_TRUE(startWindowManager(wm, env)) << "openbox is in scripts/packages.txt";
  ASSERT_TRUE(test::waitUntil([&] { return windowManaged(c, root); }));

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

// What the window manager does when the user drags the window and lets go:
// the window's new place, asked of the window manager as another program
// would. The window keeps that place when it is hidden and opened again,
// and a new run opens it there.
TEST(FloatingX11Test, StaysWhereTheUserPutsIt) {
  if (qEnvironmentVariableIsSet("PELLAVO_FLOAT_PROBE")) GTEST_SKIP() << "the probe runs the window only";
  Programs run;
  QProcess& probe = run.other;
  const QByteArray display = startServer(run.server);
  ASSERT_FALSE(display.isEmpty()) << run.server.readAllStandardError().toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
  QTemporaryDir config, home;
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  ASSERT_TRUE(startWindowManager(run.wm, env)) << "openbox is in scripts/packages.txt";
  ASSERT_TRUE(test::waitUntil([&] { return windowManaged(c, root); }));

  QProcessEnvironment probeEnv = env;
  probeEnv.insert(QStringLiteral("PELLAVO_FLOAT_HOME"), home.path());
  // The probe's next line that starts with `head`.
  QByteArray said;
  const auto line = [&](const QByteArray& head) -> QByteArray {
    for (;;) {
      if (const qsizetype at = said.indexOf(head); at >= 0 && said.indexOf('\n', at) > at) {
        const qsizetype end = said.indexOf('\n', at);
        const QByteArray found = said.mid(at + head.size(), end - at - head.size()).trimmed();
        said.remove(0, end + 1);
        return found;
      }
      if (!probe.waitForReadyRead(20000)) return {};
      said += probe.readAllStandardOutput();
    }
  };
  const auto frameOf = [&](xcb_window_t w) { return managedFrame(c, root, w, false); };
  const auto mappedAt = [&](xcb_window_t w, std::optional<QRect>& frame) {
    return test::waitUntil([&] {
      xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      return viewable && (frame = frameOf(w)).has_value();
    });
  };

  const QByteArray id = startProbe(probe, probeEnv);
  ASSERT_FALSE(id.isEmpty()) << probe.readAllStandardError().toStdString();
  const auto floating = static_cast<xcb_window_t>(id.toULongLong());
  std::optional<QRect> opened;
  ASSERT_TRUE(mappedAt(floating, opened));
  const QRect moved(QPoint(opened->x() > 600 ? 120 : 700, 140), opened->size());
  ASSERT_NE(moved.topLeft(), opened->topLeft());

  const uint32_t place[] = {uint32_t(moved.x()), uint32_t(moved.y())};
  xcb_configure_window(c, floating, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  xcb_flush(c);
  ASSERT_TRUE(test::waitUntil([&] { return frameOf(floating) == moved; })) << "the window manager moved it";
  // The window took its new place as its own.
  const QByteArray kept = QByteArray("%1 %2 %3 %4").replace("%1", QByteArray::number(moved.x()))
                              .replace("%2", QByteArray::number(moved.y()))
                              .replace("%3", QByteArray::number(moved.width()))
                              .replace("%4", QByteArray::number(moved.height()));
  ASSERT_TRUE(test::waitUntil([&] {
    probe.write("frame\n");
    return line("frame ") == kept;
  })) << "the place it keeps";

  probe.write("again\n");
  ASSERT_FALSE(line("shown").isNull());
  std::optional<QRect> again;
  ASSERT_TRUE(mappedAt(floating, again));
  EXPECT_EQ(*again, moved) << "opened again at " << again->x() << "," << again->y();

  // A new run, with the settings the first one kept.
  probe.closeWriteChannel();
  ASSERT_TRUE(probe.waitForFinished(10000));
  said.clear();
  const QByteArray second = startProbe(probe, probeEnv);
  ASSERT_FALSE(second.isEmpty()) << probe.readAllStandardError().toStdString();
  std::optional<QRect> reopened;
  ASSERT_TRUE(mappedAt(static_cast<xcb_window_t>(second.toULongLong()), reopened));
  EXPECT_EQ(*reopened, moved) << "a new run opened it at " << reopened->x() << "," << reopened->y();
  probe.closeWriteChannel();
  EXPECT_TRUE(probe.waitForFinished(10000));
  xcb_disconnect(c);
}

}  // namespace
}  // namespace pellavo
