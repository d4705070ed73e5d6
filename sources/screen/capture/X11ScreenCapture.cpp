#include "sources/screen/capture/X11ScreenCapture.h"

#include "sources/screen/capture/X11WindowList.h"
#include "sources/screen/capture/XcbReplies.h"

#include <QImage>
#include <QRect>
#include <QSet>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace pellavo::screen {

using namespace xcb;

struct X11ScreenCapture::Atoms {
  xcb_atom_t stacking, state, hidden, type, normal, dialog, name, utf8, active;
};

X11ScreenCapture::X11ScreenCapture(const QByteArray& display) {
  int screenIndex = 0;
  xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenIndex);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    error_ = QStringLiteral("X sunucusuna bağlanılamadı");
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenIndex && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    error_ = QStringLiteral("X ekranı bulunamadı");
    return;
  }
  connection_ = c;
  root_ = it.data->root;
  depth_ = it.data->root_depth;
  atoms_ = std::make_unique<Atoms>(Atoms{
      intern(c, "_NET_CLIENT_LIST_STACKING"), intern(c, "_NET_WM_STATE"), intern(c, "_NET_WM_STATE_HIDDEN"),
      intern(c, "_NET_WM_WINDOW_TYPE"), intern(c, "_NET_WM_WINDOW_TYPE_NORMAL"), intern(c, "_NET_WM_WINDOW_TYPE_DIALOG"),
      intern(c, "_NET_WM_NAME"), intern(c, "UTF8_STRING"), intern(c, "_NET_ACTIVE_WINDOW")});
}

X11ScreenCapture::~X11ScreenCapture() {
  if (connection_) xcb_disconnect(connection_);
}

QString X11ScreenCapture::lastError() const {
  std::lock_guard hold(mutex_);
  return error_;
}

std::vector<ContentDisplay> X11ScreenCapture::displays() const {
  std::vector<ContentDisplay> out;
  Reply<xcb_randr_get_monitors_reply_t> monitors(
      xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
  if (monitors) {
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
      const xcb_randr_monitor_info_t* m = it.data;
      if (xcb_randr_monitor_info_outputs_length(m) < 1) continue;
      out.push_back({xcb_randr_monitor_info_outputs(m)[0], QRectF(m->x, m->y, m->width, m->height)});
    }
  }
  // A server without RandR monitors is one display: the whole root.
  if (out.empty()) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
    if (g) out.push_back({0, QRectF(0, 0, g->width, g->height)});
  }
  return out;
}

std::optional<QRect> X11ScreenCapture::windowRect(uint32_t id) const {
  xcb_connection_t* c = connection_;
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
  if (!geometry) return std::nullopt;
  Reply<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root_, 0, 0), nullptr));
  if (!at) return std::nullopt;
  return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
}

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
  w.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  for (uint32_t a : items(property(c, id, atoms_->state, XCB_ATOM_ATOM, 64).get()))
    if (a == atoms_->hidden) w.onScreen = false;
  const auto types = items(property(c, id, atoms_->type, XCB_ATOM_ATOM, 16).get());
  w.layer = types.empty() || types[0] == atoms_->normal || types[0] == atoms_->dialog ? 0 : 1;
  QByteArray title = bytes(property(c, id, atoms_->name, atoms_->utf8, 1024).get());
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
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    std::optional<ContentWindow> w = describe(*it);
    if (!w) continue;
    if (w->bundleID && !seen.contains(*w->bundleID)) {
      seen.insert(*w->bundleID);
      content.applications << *w->bundleID;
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

std::optional<std::optional<QString>> X11ScreenCapture::frontmost() {
  std::lock_guard hold(mutex_);
  if (!connection_) return std::nullopt;
  const std::vector<uint32_t> active = items(property(connection_, root_, atoms_->active, XCB_ATOM_WINDOW, 1).get());
  if (active.empty() || active[0] == XCB_WINDOW_NONE) return std::nullopt;
  const QString owner =
      classFromWmClass(bytes(property(connection_, active[0], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256).get()));
  return owner.isEmpty() ? std::optional<QString>() : std::optional<QString>(owner);
}

PixelBufferRef X11ScreenCapture::grab(const CapturePlan& plan, bool /*cursor*/) {
  std::lock_guard hold(mutex_);
  if (!connection_ || plan.size.width() < 2 || plan.size.height() < 2) return nullptr;
  xcb_connection_t* c = connection_;
  uint32_t drawable = root_;
  QRect area;
  if (plan.windowID) {
    const std::optional<QRect> rect = windowRect(*plan.windowID);
    if (!rect) return nullptr;
    drawable = *plan.windowID;
    area = QRect(QPoint(0, 0), rect->size());
  } else {
    for (const ContentDisplay& d : displays())
      if (!plan.displayID || d.id == *plan.displayID) {
        area = d.frame.toRect();
        break;
      }
    if (area.isEmpty()) return nullptr;
  }
  Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                    uint16_t(area.height()), ~0u),
      nullptr));
  if (!image) return nullptr;
  const int length = xcb_get_image_data_length(image.get());
  // Depth 24 and 32 come as 32 bits a pixel, blue first on little-endian servers.
  if (length < area.width() * area.height() * 4) return nullptr;
  QImage shot(xcb_get_image_data(image.get()), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);

  QImage framed = shot;
  if (!plan.windowID && !plan.excludedApplications.isEmpty()) {
    // X11 cannot show what lies beneath a window, so the studio's own windows
    // are blacked out; the picture then never repeats itself endlessly.
    framed = shot.copy();
    const std::vector<uint32_t> stacking = items(property(c, root_, atoms_->stacking, XCB_ATOM_WINDOW, 4096).get());
    for (uint32_t id : stacking) {
      const QString owner = classFromWmClass(bytes(property(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256).get()));
      if (!plan.excludedApplications.contains(owner)) continue;
      Reply<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
      if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      if (const std::optional<QRect> r = windowRect(id)) {
        const QRect local = r->translated(-area.topLeft()).intersected(framed.rect());
        for (int y = local.top(); y <= local.bottom() && !local.isEmpty(); ++y)
          std::memset(framed.scanLine(y) + local.left() * 4, 0, size_t(local.width()) * 4);
      }
    }
  }
  if (framed.size() != plan.size)
    framed = framed.scaled(plan.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  PixelBufferRef out = PixelBuffer::make(framed.width(), framed.height(), PixelFormat::bgra);
  if (!out) return nullptr;
  for (int y = 0; y < framed.height(); ++y) {
    uint8_t* row = out->row(y);
    std::memcpy(row, framed.constScanLine(y), size_t(framed.width()) * 4);
    // The X server leaves the fourth byte undefined; the picture is opaque.
    for (int x = 0; x < framed.width(); ++x) row[x * 4 + 3] = 255;
  }
  out->setOpaque(true);
  return out;
}

}  // namespace pellavo::screen
