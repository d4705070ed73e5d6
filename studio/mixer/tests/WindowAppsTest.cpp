// The programs with a top-level window, read from a private X server that the
// test starts (and stops by PID), with the client list a window manager would
// keep set by the test itself.

#include "studio/mixer/WindowApps.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace pellavo {
namespace {

// Checks icon selection on hand-built pixel buffers, then the window listing against a live X
// server. The second test needs its order: start the server and learn its display number, start a
// process to own the window, give a window that PID, a class and an icon, name it in the root
// window's client list, and only then ask for the programs. The helper here turns a property name
// into an atom with a blocking round trip, creating the atom if the server lacks it; a failed
// request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

TEST(WindowApps, IconDataOfOtherProgramsIsCheckedAndTheClosestSizeTaken) {
  // Two images back to back, each as width, height and then its pixels: 2x2 in words 0 to 5, 3x1
  // in words 6 to 10.
  std::vector<uint32_t> data = {2, 2, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 3, 1, 0xFF00FF00, 0xFF00FF00,
                                0xFF00FF00};
  const QImage small = iconFromNetWmIcon(data.data(), data.size(), 2);
  ASSERT_FALSE(small.isNull());
  EXPECT_EQ(small.size(), QSize(2, 2));
  EXPECT_EQ(iconFromNetWmIcon(data.data(), data.size(), 3).size(), QSize(3, 1));
  std::vector<uint32_t> lying = {4000, 4000, 0xFFFFFFFF};  // claims far more pixels than it carries
  EXPECT_TRUE(iconFromNetWmIcon(lying.data(), lying.size(), 32).isNull());
  // A 2x2 image needs four pixels after its header and only two follow, so no complete image is
  // left to return.
  std::vector<uint32_t> cut = {2, 2, 1, 2};
  EXPECT_TRUE(iconFromNetWmIcon(cut.data(), cut.size(), 32).isNull());
  EXPECT_TRUE(iconFromNetWmIcon(nullptr, 0, 32).isNull());
}

TEST(WindowApps, ListsTheClientListsWindowsByExecutable) {
  QProcess server;
  // With -displayfd 1 the server picks a free display number itself and writes it to its standard
  // output, so parallel runs do not collide.
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("320x240x24")});
  ASSERT_TRUE(server.waitForStarted(5000));
  // The number may arrive in pieces; the newline marks it as complete.
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
  ASSERT_TRUE(number.contains('\n')) << server.readAllStandardError().toStdString();
  const QByteArray display = ':' + number.trimmed();

  QProcess program;  // the window's owner: a process whose executable we know
  program.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(program.waitForStarted(5000));

  xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  const uint32_t pid = uint32_t(program.processId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  // WM_CLASS holds two null-terminated strings, so the length must come from sizeof (7 + 7 = 14
  // bytes); strlen would stop after the first. The second string is the name expected below.
  const char cls[] = "sleepy\0Sleepy";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
  std::vector<uint32_t> icon = {1, 1, 0xFF0000FF};
  for (int i = 0; i < 32 * 32; ++i) icon.push_back(0xFF00FF00);
  // Puts the 32x32 header after the 1x1 image (words 0 to 2) and before the 1024 pixels already
  // appended, giving 1029 words.
  icon.insert(icon.begin() + 3, {32, 32});
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                      uint32_t(icon.size()), icon.data());
  const uint32_t list[] = {window};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1,
                      list);
  xcb_flush(c);
  // A flush only sends the requests. Waiting for a reply proves they were processed, which matters
  // because windowApps gets just the display name and cannot share this connection's ordering.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has taken everything above

  const std::vector<ListedApp> apps = windowApps(display);
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].id, QStringLiteral("sleep"));
  EXPECT_EQ(apps[0].name, QStringLiteral("Sleepy"));
  EXPECT_EQ(apps[0].pid, qint64(pid));
  ASSERT_FALSE(apps[0].icon.isNull());
  EXPECT_EQ(apps[0].icon.availableSizes().value(0), QSize(32, 32));

  xcb_disconnect(c);
  program.kill();
  program.waitForFinished(2000);
  server.kill();  // by its PID
  server.waitForFinished(5000);
}

}  // namespace
}  // namespace pellavo
