// Under a real X server the floating window maps above others, on every
// desktop and without taking the focus. The test starts Xvfb and runs itself
// again on it as the window's owner, then reads the window with xprop.

#include "live/desk/LiveWidgetPanel.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdio>

namespace pellavo {
namespace {

// The window's owner, on the X server the parent started.
void runProbe() {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  LiveWidgetPanel panel(defaults, new QWidget);
  panel.present();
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

TEST(FloatingX11Test, MapsAboveStickyAndWithoutFocus) {
  if (qEnvironmentVariableIsSet("PELLAVO_FLOAT_PROBE")) {
    runProbe();
    return;
  }
  QProcess server;
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1280x800x24")});
  ASSERT_TRUE(server.waitForStarted(5000));
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
  ASSERT_TRUE(number.contains('\n')) << server.readAllStandardError().toStdString();
  const QByteArray display = ':' + number.trimmed();

  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
  env.insert(QStringLiteral("PELLAVO_FLOAT_PROBE"), QStringLiteral("1"));
  probe.setProcessEnvironment(env);
  probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FloatingX11Test.*")});
  ASSERT_TRUE(probe.waitForStarted(5000));
  QByteArray out;
  while (!out.contains("window ") || !out.mid(out.indexOf("window ")).contains('\n')) {
    if (!probe.waitForReadyRead(20000)) break;
    out += probe.readAllStandardOutput();
  }
  const int at = out.indexOf("window ");
  ASSERT_GE(at, 0) << out.toStdString() << probe.readAllStandardError().toStdString();
  const QByteArray id = out.mid(at + 7, out.indexOf('\n', at) - at - 7).trimmed();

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

}  // namespace
}  // namespace pellavo
