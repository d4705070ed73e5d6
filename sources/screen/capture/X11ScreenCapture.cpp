/*
 * Connects to an X server and answers what is on it: displays, stacked windows with their titles
 * and classes, the active program, icons, and the rectangles that excluded programs cover. The
 * public queries lock mutex_, then call private helpers that take no lock themselves; the mutex is
 * not recursive, so a helper must never call back into a public query. Windows can close between
 * two requests, so a missing reply is an ordinary outcome that drops that window from the answer.
 * Successful construction sets the connection, root and atoms that the later queries rely on.
 */
#include "sources/screen/capture/X11ScreenCapture.h"

#include "sources/screen/capture/X11WindowList.h"
#include "sources/screen/capture/XcbReplies.h"

#include <QImage>
#include <QRect>
#include <QSet>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pellavo::screen {

using namespace xcb;


// connection_ is assigned only once a screen has been found. A failed construction therefore
// leaves it null with the reason in error_, and the queries test for that null before sending
// anything.
X11ScreenCapture::X11ScreenCapture(const QByteArray& display) {
  int screenIndex = 0;
  xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenIndex);
  if (!c || xcb_connection_has_error(c)) {
    // xcb hands back a connection object even when connecting failed, and that object still has to
    // be released.
    if (c) xcb_disconnect(c);
    error_ = QStringLiteral("X sunucusuna bağlanılamadı");
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the screen the display string named. With one screen and an index of 1, the single
  // step brings rem to 0, which the next test reports as a missing screen.
  for (int i = 0; i < screenIndex && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    error_ = QStringLiteral("X ekranı bulunamadı");
    return;
  }
  connection_ = c;
  root_ = it.data->root;
  depth_ = it.data->root_depth;
  // Filled by position: the order here must match the order of the fields in Atoms, or names
  // silently swap meaning.
  atoms_ = std::make_unique<Atoms>(Atoms{
      intern(c, "_NET_CLIENT_LIST_STACKING"), intern(c, "_NET_WM_STATE"), intern(c, "_NET_WM_STATE_HIDDEN"),
      intern(c, "_NET_WM_WINDOW_TYPE"), intern(c, "_NET_WM_WINDOW_TYPE_NORMAL"), intern(c, "_NET_WM_WINDOW_TYPE_DIALOG"),
      intern(c, "_NET_WM_NAME"), intern(c, "UTF8_STRING"), intern(c, "_NET_ACTIVE_WINDOW"),
      intern(c, "_NET_WM_ICON"), intern(c, "_NET_WM_PID")});
  initExtensions();
}

// The segment goes first because detaching it sends a request, which needs the connection still
// open.
X11ScreenCapture::~X11ScreenCapture() {
  if (!connection_) return;
  dropSegment();
  xcb_disconnect(connection_);
}

QString X11ScreenCapture::lastError() const {
  std::lock_guard hold(mutex_);
  return error_;
}

// Expects the caller to hold the mutex and a live connection.
std::vector<ContentDisplay> X11ScreenCapture::displays() const {
  std::vector<ContentDisplay> out;
  Reply<xcb_randr_get_monitors_reply_t> monitors(
      xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
  if (monitors) {
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
      const xcb_randr_monitor_info_t* m = it.data;
      // The first output serves as the display's id, so a monitor without outputs has nothing to
      // be identified by.
      if (xcb_randr_monitor_info_outputs_length(m) < 1) continue;
      out.push_back({xcb_randr_monitor_info_outputs(m)[0], QRectF(m->x, m->y, m->width, m->height)});
    }
  }
  // A server without RandR monitors is one display: the whole root.
  if (out.empty()) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
    // Id 0 stands for this whole-root display, as no output is there to name it.
    if (g) out.push_back({0, QRectF(0, 0, g->width, g->height)});
  }
  return out;
}

// Geometry gives a position relative to the parent, which under a reparenting manager is the
// frame. Translating the window's own origin gives the place on the root: a borderless window at
// (4, 24) in a borderless frame at (100, 100) comes out at (104, 124).
std::optional<QRect> X11ScreenCapture::windowRect(uint32_t id) const {
  xcb_connection_t* c = connection_;
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
  if (!geometry) return std::nullopt;
  Reply<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root_, 0, 0), nullptr));
  if (!at) return std::nullopt;
  return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
}

// Collects candidates from the tree and the manager's list, matches them by process or class, then
// measures the matches. Takes no lock; grab() calls it with the server held, so the number of
// round trips matters.
std::map<uint32_t, QRect> X11ScreenCapture::excludedRects(const CapturePlan& plan) const {
  xcb_connection_t* c = connection_;
  struct Window {
    uint32_t id;
    uint32_t shown;  // the top-level window that covers it on the root
    bool topLevel;
  };
  // The tree holds what the manager's list leaves out: windows just mapped,
  // menus and pop-ups, and every window of a desktop without a manager. A
  // manager's frame holds the program's window one level down.
  std::vector<Window> round;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
      round.push_back({children[i], children[i], true});
  }
  // Listed windows stand for themselves and are not marked top-level, so they are not searched for
  // children. A window found both ways is harmless, since `shown` is a set.
  for (uint32_t id : items(property(c, root_, atoms_->stacking, XCB_ATOM_WINDOW, 4096).get()))
    round.push_back({id, id, false});

  // Each question of a step goes out before the first answer is read: a few
  // round trips for all the windows, at every picture. Unmapped windows (most
  // of a desktop's) are asked nothing more.
  QSet<uint32_t> shown;
  // Runs at most twice: only top-level entries can add frames, and the children queued from those
  // frames are not top-level.
  while (!round.empty()) {
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    for (const Window& w : round) attributes.push_back(xcb_get_window_attributes(c, w.id));
    std::vector<Window> mapped;
    for (size_t i = 0; i < round.size(); ++i) {
      Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attributes[i], nullptr));
      if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) mapped.push_back(round[i]);
    }
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> owners;
    for (const Window& w : mapped)
      owners.emplace_back(xcb_get_property(c, 0, w.id, atoms_->pid, XCB_ATOM_CARDINAL, 0, 1),
                          xcb_get_property(c, 0, w.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
    std::vector<std::pair<uint32_t, xcb_query_tree_cookie_t>> frames;
    for (size_t i = 0; i < mapped.size(); ++i) {
      Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, owners[i].first, nullptr));
      Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(c, owners[i].second, nullptr));
      const std::vector<uint32_t> process = items(pid.get());
      const QByteArray classBytes = bytes(wmClass.get());
      if ((!process.empty() && plan.excludedProcesses.contains(int64_t(process[0]))) ||
          (!classBytes.isEmpty() && plan.excludedApplications.contains(classFromWmClass(classBytes))))
        shown.insert(mapped[i].shown);
      else if (mapped[i].topLevel && classBytes.isNull() && process.empty())
        frames.emplace_back(mapped[i].id, xcb_query_tree(c, mapped[i].id));
    }
    // A child carries its frame's id as `shown`, so a match inside hides the whole frame, title
    // bar included, and not just the program's own area.
    round.clear();
    for (const auto& [frame, cookie] : frames) {
      Reply<xcb_query_tree_reply_t> inside(xcb_query_tree_reply(c, cookie, nullptr));
      if (!inside) continue;
      const xcb_window_t* children = xcb_query_tree_children(inside.get());
      for (int i = 0; i < xcb_query_tree_children_length(inside.get()); ++i)
        round.push_back({children[i], frame, false});
    }
  }
  std::map<uint32_t, QRect> rects;
  for (uint32_t id : shown) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    // The rounds above also let through windows that are mapped under an unmapped ancestor; those
    // are not on screen and need no rectangle.
    if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    if (const std::optional<QRect> r = windowRect(id)) rects[id] = *r;
  }
  return rects;
}

// Gives nothing when the window disappears before its attributes or rectangle are read; missing
// properties merely leave their fields unset.
std::optional<ContentWindow> X11ScreenCapture::describe(uint32_t id) const {
  xcb_connection_t* c = connection_;
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
  if (!attributes) return std::nullopt;
  const std::optional<QRect> rect = windowRect(id);
  if (!rect) return std::nullopt;
  ContentWindow w;
  w.id = id;
  w.frame = QRectF(*rect);
  // Viewable is not enough: a manager may mark a window hidden through its state while it stays
  // mapped, so that state overrides.
  w.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  for (uint32_t a : items(property(c, id, atoms_->state, XCB_ATOM_ATOM, 64).get()))
    if (a == atoms_->hidden) w.onScreen = false;
  const auto types = items(property(c, id, atoms_->type, XCB_ATOM_ATOM, 16).get());
  // Only the first listed type decides. Untyped, normal and dialog windows get layer 0, everything
  // else, such as a dock, layer 1.
  w.layer = types.empty() || types[0] == atoms_->normal || types[0] == atoms_->dialog ? 0 : 1;
  QByteArray title = bytes(property(c, id, atoms_->name, atoms_->utf8, 1024).get());
  // The older property is consulted only when the UTF-8 title is null; a title that is empty but
  // not null is kept.
  if (title.isNull()) title = bytes(property(c, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 1024).get());
  if (!title.isNull()) w.title = QString::fromUtf8(title);
  const QString owner = classFromWmClass(bytes(property(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256).get()));
  if (!owner.isEmpty()) w.bundleID = owner;
  return w;
}

std::optional<ShareableContent> X11ScreenCapture::content() {
  std::lock_guard hold(mutex_);
  if (!connection_) return std::nullopt;
  if (xcb_connection_has_error(connection_)) {
    error_ = QStringLiteral("X sunucusuyla bağlantı koptu");
    return std::nullopt;
  }
  ShareableContent content;
  content.displays = displays();
  const std::vector<uint32_t> stacking =
      items(property(connection_, root_, atoms_->stacking, XCB_ATOM_WINDOW, 4096).get());
  QSet<QString> seen;
  // The property lists windows bottom to top, so walking it backwards puts the front one first.
  // Applications follow the same order, each taking its name from its frontmost window.
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    std::optional<ContentWindow> w = describe(*it);
    if (!w) continue;
    if (w->bundleID && !seen.contains(*w->bundleID)) {
      seen.insert(*w->bundleID);
      content.applications << *w->bundleID;
      // The class as the program spells it ("XTerm") is its name.
      const QList<QByteArray> parts = bytes(property(connection_, *it, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256).get()).split('\0');
      // WM_CLASS holds the instance, a zero byte, the class and another zero byte:
      // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty part, giving "XTerm". Without a
      // class the instance is used.
      const QByteArray name = parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : parts.value(0);
      if (!name.isEmpty()) content.applicationNames.insert(*w->bundleID, QString::fromUtf8(name));
    }
    content.windows.push_back(std::move(*w));
  }
  return content;
}

std::optional<QRectF> X11ScreenCapture::windowFrame(uint32_t id) {
  std::lock_guard hold(mutex_);
  if (!connection_) return std::nullopt;
  const std::optional<QRect> r = windowRect(id);
  return r ? std::optional<QRectF>(QRectF(*r)) : std::nullopt;
}

// The two levels differ: an empty outer value means the active window is unknown, an empty inner
// one that a window is active but names no class.
std::optional<std::optional<QString>> X11ScreenCapture::frontmost() {
  std::lock_guard hold(mutex_);
  if (!connection_) return std::nullopt;
  const std::vector<uint32_t> active = items(property(connection_, root_, atoms_->active, XCB_ATOM_WINDOW, 1).get());
  if (active.empty() || active[0] == XCB_WINDOW_NONE) return std::nullopt;
  const QString owner =
      classFromWmClass(bytes(property(connection_, active[0], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256).get()));
  return owner.isEmpty() ? std::optional<QString>() : std::optional<QString>(owner);
}

QImage X11ScreenCapture::icon(uint32_t window) {
  std::lock_guard hold(mutex_);
  if (!connection_) return {};
  // Up to 256×256 pixels of icons; each is width, height, then ARGB words.
  const std::vector<uint32_t> words = items(property(connection_, window, atoms_->icon, XCB_ATOM_CARDINAL, 2 + 256 * 256 * 2).get());
  size_t at = 0;
  size_t best = 0;
  int bestSide = 0;
  while (at + 2 <= words.size()) {
    const uint32_t w = words[at], h = words[at + 1];
    // The loop condition keeps the subtraction from wrapping below zero. An icon whose pixels are
    // cut short ends the walk, keeping the best one found before it.
    if (w == 0 || h == 0 || w > 1024 || h > 1024 || words.size() - at - 2 < size_t(w) * h) break;
    const int side = int(std::max(w, h));
    // On a tie the earlier icon stays: 48 and 80 are both 16 away from 64, so whichever comes
    // first wins.
    if (!bestSide || std::abs(side - 64) < std::abs(bestSide - 64)) {
      best = at;
      bestSide = side;
    }
    // Skips the two size words and the pixels: a 48×48 icon at 0 puts the next header at 2306.
    at += 2 + size_t(w) * h;
  }
  if (!bestSide) return {};
  const int w = int(words[best]), h = int(words[best + 1]);
  // The image owns its pixels, copied row by row, because `words` is gone once this returns.
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    std::memcpy(image.scanLine(y), &words[best + 2 + size_t(y) * w], size_t(w) * 4);
  return image;
}

}  // namespace pellavo::screen
