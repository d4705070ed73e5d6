// The X11 window list on a private X server that the test starts (and stops
// by its PID), with the stacking list a window manager would keep written by
// the test itself.

#include "sources/screen/capture/X11WindowList.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/randr.h>
#include "sources/screen/capture/XcbReplies.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace pellavo::screen {
namespace {

TEST(X11WindowList, ClassOfAWmClassValue) {
  // The explicit lengths keep the zero bytes inside the value. Built as a plain C string it would
  // end at the first one, and the test could not show that only the first of the two names is
  // returned.
  EXPECT_EQ(classFromWmClass(QByteArray("keepassxc\0KeePassXC\0", 21)), QStringLiteral("keepassxc"));
  EXPECT_EQ(classFromWmClass(QByteArray("xterm\0", 6)), QStringLiteral("xterm"));
  EXPECT_EQ(classFromWmClass(QByteArray()), QString());
}

TEST(X11WindowList, StackingListFrontToBackWithClassesAndMonitors) {
  QProcess server;
  // With -displayfd the server picks a free display itself and writes its number and a newline to
  // the given descriptor, here its standard output. So no fixed display number can collide with a
  // server that is already running.
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("800x600x24")});
  ASSERT_TRUE(server.waitForStarted(5000));
  // The number may arrive in pieces, so reading goes on until the newline. A wait that fails also
  // ends the loop, and the assertion below then shows the server's error output.
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
  ASSERT_TRUE(number.contains('\n')) << server.readAllStandardError().toStdString();
  const QByteArray display = ':' + number.trimmed();

  xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  struct Made {
    const char* wmClass;
    // Given by hand, as strlen would stop at the zero between the two names.
    size_t length;
    int16_t x, y;
    uint16_t w, h;
    const char* type;  // _NET_WM_WINDOW_TYPE_…, none for an untyped window
    bool hidden;
  };
  const Made made[] = {
      {"keepassxc\0KeePassXC\0", 21, 10, 20, 300, 200, nullptr, false},  // bottom of the stack
      {"xterm\0XTerm\0", 12, 50, 60, 400, 300, "_NET_WM_WINDOW_TYPE_NORMAL", false},
      {"tint2\0Tint2\0", 12, 0, 570, 800, 30, "_NET_WM_WINDOW_TYPE_DOCK", false},
      {"gimp\0Gimp\0", 10, 0, 0, 200, 100, nullptr, true},  // minimised
  };
  // Filled in table order, bottom window first, which is also the order _NET_CLIENT_LIST_STACKING
  // is defined to have.
  std::vector<xcb_window_t> windows;
  for (const Made& m : made) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, m.x, m.y, m.w, m.h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(m.length),
                        m.wmClass);
    if (m.type) {
      const xcb_atom_t type = xcb::intern(c, m.type);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, xcb::intern(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    }
    if (m.hidden) {
      const xcb_atom_t state = xcb::intern(c, "_NET_WM_STATE_HIDDEN");
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, xcb::intern(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &state);
    }
    xcb_map_window(c, w);
    windows.push_back(w);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, xcb::intern(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
                      32, uint32_t(windows.size()), windows.data());
  xcb_flush(c);
  // The list below gets the display's name, not this connection. A server runs one client's
  // requests in order, so this reply proves the earlier ones done; without the wait the list could
  // be read before the properties are set.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has taken everything above

  const X11WindowList list(display);
  ASSERT_TRUE(list.connected());
  const std::vector<DesktopWindow> shown = list.onScreen();
  ASSERT_EQ(shown.size(), 3u);  // the hidden one is left out
  // Front to back turns the property's order round: the dock, written third, comes first.
  EXPECT_EQ(shown[0].ownerClass, QStringLiteral("tint2"));
  EXPECT_EQ(shown[0].layer, 1);
  EXPECT_EQ(shown[1].ownerClass, QStringLiteral("xterm"));
  EXPECT_EQ(shown[1].bounds, RectF(50, 60, 400, 300));
  EXPECT_EQ(shown[1].layer, 0);
  EXPECT_EQ(shown[2].ownerClass, QStringLiteral("keepassxc"));
  EXPECT_EQ(shown[2].layer, 0);
  // A hidden window is missing from onScreen() but is still found by its id, while an id that is
  // none of these windows gives an empty result.
  ASSERT_TRUE(list.window(windows[3]));
  EXPECT_EQ(list.window(windows[3])->ownerClass, QStringLiteral("gimp"));
  EXPECT_FALSE(list.window(0x7FFFFF));

  // The display is the monitor named by its first output.
  xcb_randr_get_monitors_reply_t* monitors =
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr);
  ASSERT_TRUE(monitors);
  auto it = xcb_randr_get_monitors_monitors_iterator(monitors);
  ASSERT_GT(it.rem, 0);
  ASSERT_GT(xcb_randr_monitor_info_outputs_length(it.data), 0);
  // Taken out before the free below, since the outputs array lies inside the reply.
  const uint32_t output = xcb_randr_monitor_info_outputs(it.data)[0];
  free(monitors);
  EXPECT_EQ(list.displayBounds(output), RectF(0, 0, 800, 600));
  EXPECT_FALSE(list.displayBounds(output + 1000));

  // No server is expected on this display, and the list is then empty.
  EXPECT_TRUE(X11WindowList(":99999").onScreen().empty());

  xcb_disconnect(c);
  server.kill();  // by its PID
  server.waitForFinished(5000);
}

}  // namespace
}  // namespace pellavo::screen
