/*
 * Answers questions about an X server's windows and monitors by blocking round trips on one xcb
 * connection. The constructor connects, finds the root window and interns the property names; if
 * connecting or finding the screen fails, the connection pointer stays null and the public queries
 * return nothing. Those queries take the mutex, check the pointer and then send requests, and the
 * two that deal in windows share one private routine that assembles a window from several replies.
 */
#include "sources/screen/capture/X11WindowList.h"
#include "sources/screen/capture/XcbReplies.h"

#include <QList>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace pellavo::screen {

using namespace xcb;

struct X11WindowList::Atoms {
  xcb_atom_t stacking, state, hidden, type, normal, dialog;
};

QString classFromWmClass(const QByteArray& value) {
  // The instance "xterm" and the class "XTerm", each ended by a zero, split into three parts, the
  // last one empty; parts[1] is the class and the result is "xterm".
  const QList<QByteArray> parts = value.split('\0');
  return QString::fromUtf8(parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : parts.value(0)).toLower();
}

X11WindowList::X11WindowList(const QByteArray& display) {
  int screenIndex = 0;
  // xcb_connect reports failure through an error state on a non-null object, which still has to be
  // released with xcb_disconnect.
  xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenIndex);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenIndex && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return;
  }
  // Stored after the last early return, so once construction ends a non-null connection_ means
  // that root_ and atoms_ are set as well.
  connection_ = c;
  root_ = it.data->root;
  atoms_ = std::make_unique<Atoms>(Atoms{intern(c, "_NET_CLIENT_LIST_STACKING"), intern(c, "_NET_WM_STATE"),
                                         intern(c, "_NET_WM_STATE_HIDDEN"), intern(c, "_NET_WM_WINDOW_TYPE"),
                                         intern(c, "_NET_WM_WINDOW_TYPE_NORMAL"),
                                         intern(c, "_NET_WM_WINDOW_TYPE_DIALOG")});
}

X11WindowList::~X11WindowList() {
  if (connection_) xcb_disconnect(connection_);
}

// The caller holds mutex_ and has checked connection_. A window can be destroyed between two
// requests, so a missing attributes, geometry or position reply drops it, while a missing type or
// class is tolerated.
std::optional<DesktopWindow> X11WindowList::describe(uint32_t id, bool requireVisible) const {
  xcb_connection_t* c = connection_;
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
  if (!attributes) return std::nullopt;
  if (requireVisible) {
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    const auto state = property(c, id, atoms_->state, XCB_ATOM_ATOM, 64);
    for (uint32_t a : items(state.get()))
      if (a == atoms_->hidden) return std::nullopt;
  }
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
  if (!geometry) return std::nullopt;
  // Geometry gives x and y relative to the parent, often a window manager's frame, so the window's
  // own origin (0, 0) is translated to the root instead.
  Reply<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root_, 0, 0), nullptr));
  if (!at) return std::nullopt;
  DesktopWindow w;
  w.id = id;
  w.bounds = RectF(at->dst_x, at->dst_y, geometry->width, geometry->height);
  const auto types = items(property(c, id, atoms_->type, XCB_ATOM_ATOM, 16).get());
  // Windows without a type are normal ones; panels, docks and menus are not.
  w.layer = types.empty() || types[0] == atoms_->normal || types[0] == atoms_->dialog ? 0 : 1;
  const auto wmClass = property(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
  if (wmClass && wmClass->format == 8)
    w.ownerClass = classFromWmClass(QByteArray(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                                               xcb_get_property_value_length(wmClass.get())));
  return w;
}

std::vector<DesktopWindow> X11WindowList::onScreen() const {
  std::lock_guard hold(mutex_);
  std::vector<DesktopWindow> out;
  if (!connection_) return out;
  // The length limit counts 32-bit units, so up to 4096 window ids are read.
  std::vector<uint32_t> stacking = items(property(connection_, root_, atoms_->stacking, XCB_ATOM_WINDOW, 4096).get());
  // The list runs bottom to top; the guard wants the front first.
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
    if (std::optional<DesktopWindow> w = describe(*it, true)) out.push_back(std::move(*w));
  return out;
}

std::optional<DesktopWindow> X11WindowList::window(uint32_t id) const {
  std::lock_guard hold(mutex_);
  if (!connection_) return std::nullopt;
  return describe(id, false);
}

std::optional<RectF> X11WindowList::displayBounds(uint32_t display) const {
  std::lock_guard hold(mutex_);
  if (!connection_) return std::nullopt;
  // The final 1 asks for active monitors only.
  Reply<xcb_randr_get_monitors_reply_t> monitors(
      xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
  if (!monitors) return std::nullopt;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* m = it.data;
    if (xcb_randr_monitor_info_outputs_length(m) < 1 || xcb_randr_monitor_info_outputs(m)[0] != display) continue;
    return RectF(m->x, m->y, m->width, m->height);
  }
  return std::nullopt;
}

}  // namespace pellavo::screen
