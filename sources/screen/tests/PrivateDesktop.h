#pragma once
// A private Xvfb that the test starts (and stops by its PID), with the test
// as its window manager: it makes windows with xcb, writes the stacking list
// itself and paints known colours into them.

#include "platform/picture/PixelBuffer.h"
#include "sources/screen/capture/XcbReplies.h"

#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace pellavo::screen {

// A private Xvfb with the test as its window manager.
class Desktop : public ::testing::Test {
 protected:
  virtual QString screenSize() const { return QStringLiteral("800x600x24"); }
  void SetUp() override {
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           screenSize()});
    ASSERT_TRUE(server_.waitForStarted(5000));
    QByteArray number;
    while (!number.contains('\n') && server_.waitForReadyRead(10000)) number += server_.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n'));
    display = ':' + number.trimmed();
    c = xcb_connect(display.constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  }
  void TearDown() override {
    if (c) xcb_disconnect(c);
    server_.kill();  // by its PID
    server_.waitForFinished(5000);
  }

  xcb_window_t makeWindow(const char* wmClass, size_t length, const char* title, QRect r) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                      uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(length), wmClass);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, xcb::intern(c, "_NET_WM_NAME"), xcb::intern(c, "UTF8_STRING"), 8,
                        uint32_t(strlen(title)), title);
    xcb_map_window(c, w);
    windows.push_back(w);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, xcb::intern(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
                        32, uint32_t(windows.size()), windows.data());
    return w;
  }
  void paint(xcb_window_t w, uint32_t rgb, QRect r) {
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, &rgb);
    const xcb_rectangle_t rect{int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())};
    xcb_poly_fill_rectangle(c, w, gc, 1, &rect);
    xcb_free_gc(c, gc);
    settle();
  }
  void settle() {
    xcb_flush(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

  QByteArray display;
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  std::vector<xcb_window_t> windows;

 private:
  QProcess server_;
};

inline uint32_t pixel(const PixelBuffer& b, int x, int y) {
  const uint8_t* p = b.row(y) + x * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace pellavo::screen
