/*
 * Lists the windows a window manager announces on an X11 display. Entries are per window, so a
 * program with two windows can appear twice. windowApps opens its own connection, reads the list
 * from the root window and then asks for three properties of each window in turn, waiting for
 * every reply. The helpers decode values that other programs wrote and give an empty result for
 * what they cannot read.
 */
#include "studio/mixer/WindowApps.h"

#include <QFileInfo>
#include <QImage>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace pellavo {

QString executableName(qint64 pid) {
  if (pid <= 0) return {};
  const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
  return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

QString nameFromWmClass(const QByteArray& value) {
  // "term" and "Terminal", each ended by a zero, split into three parts, the last one empty, and
  // give "Terminal"; a lone "term" has an empty second part and gives itself.
  const QList<QByteArray> parts = value.split('\0');
  return QString::fromUtf8(parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : parts.value(0));
}

QImage iconFromNetWmIcon(const uint32_t* data, size_t words, int side) {
  QImage best;
  size_t at = 0;
  while (at + 2 <= words) {
    // The loop condition keeps words - at - 2 from wrapping below zero. A size that does not fit
    // ends the walk, since the next header cannot be found without it; the best icon so far is
    // still returned.
    const uint64_t w = data[at], h = data[at + 1];
    // Sizes come from another program: refuse anything that does not fit.
    if (w == 0 || h == 0 || w > 1024 || h > 1024 || w * h > words - at - 2) break;
    // For a side of 36, widths 16, 32 and 48 are 20, 4 and 12 away, so 32 wins. On a tie the
    // earlier icon stays.
    const bool better = best.isNull() || std::abs(int(w) - side) < std::abs(best.width() - side);
    if (better) {
      QImage image(int(w), int(h), QImage::Format_ARGB32);
      for (uint64_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(int(y)));
        for (uint64_t x = 0; x < w; ++x) row[x] = data[at + 2 + y * w + x];
      }
      best = image;
    }
    at += 2 + w * h;
  }
  return best;
}

namespace {

struct Reply {
  void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, Reply>;

// The 1 asks for existing atoms only: a name nobody has registered on the server comes back as
// none, which property() answers with null.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, Reply> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

PropertyReply property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type, uint32_t words) {
  if (name == XCB_ATOM_NONE) return nullptr;
  return PropertyReply(xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, words), nullptr));
}

}  // namespace

std::vector<ListedApp> windowApps(const QByteArray& display) {
  std::vector<ListedApp> out;
  int screenIndex = 0;
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(
      xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenIndex), xcb_disconnect);
  if (!c || xcb_connection_has_error(c.get())) return out;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screenIndex && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return out;
  const xcb_window_t root = screens.data->root;
  const xcb_atom_t clientList = atom(c.get(), "_NET_CLIENT_LIST");
  const xcb_atom_t wmPid = atom(c.get(), "_NET_WM_PID");
  const xcb_atom_t wmIcon = atom(c.get(), "_NET_WM_ICON");
  const PropertyReply list = property(c.get(), root, clientList, XCB_ATOM_WINDOW, 4096);
  if (!list || list->format != 32) return out;
  // Points into `list`, which must live through the loop.
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
  const int count = xcb_get_property_value_length(list.get()) / 4;
  for (int i = 0; i < count; ++i) {
    ListedApp app;
    if (const PropertyReply pid = property(c.get(), windows[i], wmPid, XCB_ATOM_CARDINAL, 1);
        pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
      app.pid = *static_cast<const uint32_t*>(xcb_get_property_value(pid.get()));
    app.id = executableName(app.pid);
    if (const PropertyReply cls = property(c.get(), windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        cls && cls->format == 8) {
      app.name = nameFromWmClass(QByteArray(static_cast<const char*>(xcb_get_property_value(cls.get())),
                                            xcb_get_property_value_length(cls.get())));
    }
    // 1 << 18 words are 1 MiB; an icon cut off by that limit fails the size check and is left out.
    if (const PropertyReply icon = property(c.get(), windows[i], wmIcon, XCB_ATOM_CARDINAL, 1 << 18);
        icon && icon->format == 32) {
      const QImage image = iconFromNetWmIcon(static_cast<const uint32_t*>(xcb_get_property_value(icon.get())),
                                             size_t(xcb_get_property_value_length(icon.get())) / 4, 36);
      // QPixmap needs a running GUI application.
      if (!image.isNull()) app.icon = QIcon(QPixmap::fromImage(image));
    }
    if (app.id.isEmpty() && app.name.isEmpty()) continue;
    out.push_back(std::move(app));
  }
  return out;
}

}  // namespace pellavo
