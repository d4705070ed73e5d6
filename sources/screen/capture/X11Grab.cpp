// Reading pictures on X11: shared memory, window pixmaps, the pointer and
// damage. Every function here runs with the capture's mutex held.

#include "sources/screen/capture/X11ScreenCapture.h"
#include "sources/screen/capture/X11WindowList.h"
#include "sources/screen/capture/XcbReplies.h"

#include <QImage>
#include <QPainter>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellavo::screen {

using namespace xcb;

namespace {

// The X server leaves the fourth byte undefined; the picture is opaque. Four
// pixels a step: this copy is most of a capture's cost.
void copyOpaque(const uint32_t* __restrict from, uint32_t* __restrict to, int width) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  for (; x + 4 <= width; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                     _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), alpha));
#endif
  for (; x < width; ++x) to[x] = from[x] | 0xFF000000u;
}

bool present(xcb_connection_t* c, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* r = xcb_get_extension_data(c, extension);
  return r && r->present;
}

}  // namespace

void X11ScreenCapture::initExtensions() {
  xcb_connection_t* c = connection_;
  shm_.enabled = present(c, &xcb_shm_id);
  if (present(c, &xcb_composite_id)) {
    Reply<xcb_composite_query_version_reply_t> v(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    composite_ = v && (v->major_version > 0 || v->minor_version >= 2);
  }
  if (present(c, &xcb_damage_id)) {
    Reply<xcb_damage_query_version_reply_t> v(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    damage_ = v != nullptr;
    damageEvent_ = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
  }
  if (present(c, &xcb_xfixes_id)) {
    Reply<xcb_xfixes_query_version_reply_t> v(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    xfixes_ = v != nullptr;
  }
}

bool X11ScreenCapture::ensureSegment(size_t bytes) {
  if (!shm_.enabled) return false;
  if (shm_.size >= bytes) return true;
  dropSegment();
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) {
    shm_.enabled = false;
    return false;
  }
  void* address = shmat(id, nullptr, 0);
  const uint32_t seg = xcb_generate_id(connection_);
  Reply<xcb_generic_error_t> error(
      address == reinterpret_cast<void*>(-1) ? nullptr
                                             : xcb_request_check(connection_, xcb_shm_attach_checked(connection_, seg, uint32_t(id), 0)));
  // Marked for removal at once: the segment goes with the last of us and the server.
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1) || error) {
    // A server on another machine cannot see our memory: plain requests from now on.
    if (address != reinterpret_cast<void*>(-1)) shmdt(address);
    shm_.enabled = false;
    return false;
  }
  shm_.id = id;
  shm_.seg = seg;
  shm_.address = static_cast<uint8_t*>(address);
  shm_.size = bytes;
  return true;
}

void X11ScreenCapture::dropSegment() {
  if (!shm_.address) return;
  xcb_shm_detach(connection_, shm_.seg);
  xcb_flush(connection_);
  shmdt(shm_.address);
  shm_.address = nullptr;
  shm_.size = 0;
}

std::optional<X11ScreenCapture::Source> X11ScreenCapture::sourceOf(const CapturePlan& plan) {
  Source source;
  if (plan.windowID) {
    const std::optional<QRect> rect = windowRect(*plan.windowID);
    if (!rect || rect->isEmpty()) return std::nullopt;
    source.drawable = *plan.windowID;
    source.area = QRect(QPoint(0, 0), rect->size());
    source.onRoot = rect->topLeft();
    if (composite_) {
      // The window's own off-screen pixmap holds its pixels even where other windows cover it.
      if (!redirected_.count(*plan.windowID)) {
        xcb_composite_redirect_window(connection_, *plan.windowID, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        redirected_.insert(*plan.windowID);
      }
      const uint32_t pixmap = xcb_generate_id(connection_);
      Reply<xcb_generic_error_t> error(
          xcb_request_check(connection_, xcb_composite_name_window_pixmap_checked(connection_, *plan.windowID, pixmap)));
      if (!error) {
        source.pixmap = pixmap;
        source.drawable = pixmap;
      }
    }
    return source;
  }
  for (const ContentDisplay& d : displays())
    if (!plan.displayID || d.id == *plan.displayID) {
      source.drawable = root_;
      source.area = d.frame.toRect();
      source.onRoot = source.area.topLeft();
      return source.area.isEmpty() ? std::nullopt : std::optional<Source>(source);
    }
  return std::nullopt;
}

const uint8_t* X11ScreenCapture::readPixels(uint32_t drawable, const QRect& area, QByteArray& plain) {
  xcb_connection_t* c = connection_;
  const size_t bytes = size_t(area.width()) * size_t(area.height()) * 4;
  if (ensureSegment(bytes)) {
    Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, drawable, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                          uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shm_.seg, 0),
        nullptr));
    if (r && r->size >= bytes) return shm_.address;
    if (r) return nullptr;
    // Refused (a drawable of another depth, a window not viewable): try the plain request.
  }
  Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                    uint16_t(area.height()), ~0u),
      nullptr));
  if (!image || size_t(xcb_get_image_data_length(image.get())) < bytes) return nullptr;
  plain = QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image.get())), qsizetype(bytes));
  return reinterpret_cast<const uint8_t*>(plain.constData());
}

void X11ScreenCapture::pumpDamage() {
  std::set<uint32_t> damaged;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    if ((event->response_type & 0x7F) == damageEvent_ + XCB_DAMAGE_NOTIFY)
      damaged.insert(reinterpret_cast<xcb_damage_notify_event_t*>(event)->drawable);
    std::free(event);
  }
  for (uint32_t drawable : damaged) {
    for (auto& [reader, state] : readers_)
      if (state.drawable == drawable) state.dirty = true;
    // Repaired, so that the next change reports again.
    if (auto it = damages_.find(drawable); it != damages_.end())
      xcb_damage_subtract(connection_, it->second, XCB_NONE, XCB_NONE);
  }
  if (!damaged.empty()) xcb_flush(connection_);
}

X11ScreenCapture::Change X11ScreenCapture::changeSince(const void* reader, const CapturePlan& plan, bool cursor) {
  std::lock_guard hold(mutex_);
  if (!connection_ || !damage_) return Change::unknown;
  const uint32_t drawable = plan.windowID ? *plan.windowID : root_;
  if (!damages_.count(drawable)) {
    const uint32_t damage = xcb_generate_id(connection_);
    Reply<xcb_generic_error_t> error(xcb_request_check(
        connection_, xcb_damage_create_checked(connection_, damage, drawable, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
    if (error) return Change::unknown;  // the window is gone
    damages_[drawable] = damage;
  }
  Reader& state = readers_[reader];
  if (state.drawable != drawable) {
    const uint32_t before = state.drawable;
    state.drawable = drawable;
    state.dirty = true;
    if (before) release(before);
  }
  pumpDamage();
  if (cursor && xfixes_) {
    // A moving pointer damages nothing, yet its picture changes.
    Reply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    if (p && QPoint(p->root_x, p->root_y) != state.cursor) {
      state.cursor = QPoint(p->root_x, p->root_y);
      state.dirty = true;
    }
  }
  if (!state.dirty) return Change::unchanged;
  state.dirty = false;
  return Change::changed;
}

void X11ScreenCapture::forget(const void* reader) {
  std::lock_guard hold(mutex_);
  auto it = readers_.find(reader);
  if (it == readers_.end()) return;
  const uint32_t drawable = it->second.drawable;
  readers_.erase(it);
  release(drawable);
}

void X11ScreenCapture::release(uint32_t drawable) {
  if (!connection_ || drawable == root_) return;
  for (const auto& [reader, state] : readers_)
    if (state.drawable == drawable) return;
  // Waited for, so that whoever looks next sees the window on screen again.
  if (redirected_.erase(drawable))
    std::free(xcb_request_check(connection_, xcb_composite_unredirect_window_checked(connection_, drawable,
                                                                                    XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
  if (auto it = damages_.find(drawable); it != damages_.end()) {
    xcb_damage_destroy(connection_, it->second);
    damages_.erase(it);
  }
  xcb_flush(connection_);
}

void X11ScreenCapture::drawCursor(QImage& image, QPoint onRoot) {
  if (!xfixes_) return;
  Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
      xcb_xfixes_get_cursor_image_reply(connection_, xcb_xfixes_get_cursor_image(connection_), nullptr));
  if (!cursor || cursor->width == 0 || cursor->height == 0) return;
  if (xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get()) < int(cursor->width) * int(cursor->height)) return;
  const QImage shape(reinterpret_cast<const uchar*>(xcb_xfixes_get_cursor_image_cursor_image(cursor.get())),
                     cursor->width, cursor->height, cursor->width * 4, QImage::Format_ARGB32_Premultiplied);
  const QPoint at(cursor->x - cursor->xhot - onRoot.x(), cursor->y - cursor->yhot - onRoot.y());
  if (!QRect(at, shape.size()).intersects(image.rect())) return;
  QPainter p(&image);
  p.drawImage(at, shape);
}

PixelBufferRef X11ScreenCapture::grab(const CapturePlan& plan, bool cursor) {
  std::lock_guard hold(mutex_);
  if (!connection_ || plan.size.width() < 2 || plan.size.height() < 2) return nullptr;
  xcb_connection_t* c = connection_;
  const std::optional<Source> source = sourceOf(plan);
  if (!source) return nullptr;
  // X11 cannot show what lies beneath a window, so the studio's own windows
  // are blacked out; the picture then never repeats itself endlessly. Where
  // they are and the pixels are read with the server held for us alone: no
  // window opens, closes or moves between the two, however the threads here
  // are scheduled. A compositing manager draws a moved window in its new
  // place a little later, so each one is also blacked out over its place in
  // the last picture (the bounding rectangle of both: a window dragged along
  // passed over what lies between).
  const bool excludes =
      !plan.windowID && (!plan.excludedApplications.isEmpty() || !plan.excludedProcesses.isEmpty());
  std::map<uint32_t, QRect> excluded;
  if (excludes) xcb_grab_server(c);
  if (excludes) excluded = excludedRects(plan);
  QByteArray plain;
  const uint8_t* pixels = readPixels(source->drawable, source->area, plain);
  if (excludes) {
    xcb_ungrab_server(c);
    xcb_flush(c);
  }
  if (source->pixmap) xcb_free_pixmap(c, source->pixmap);
  // A window read once (a thumbnail) goes back on screen the ordinary way;
  // one that a capture keeps reading stays redirected.
  if (plan.windowID) release(*plan.windowID);
  std::vector<QRect> hidden;
  if (excludes) {
    std::map<uint32_t, QRect> covered = excluded;
    if (lastExcluded_.applications == plan.excludedApplications && lastExcluded_.processes == plan.excludedProcesses)
      for (const auto& [id, r] : lastExcluded_.rects) {
        QRect& all = covered[id];
        all = all.isNull() ? r : all.united(r);
      }
    lastExcluded_ = {plan.excludedApplications, plan.excludedProcesses, std::move(excluded)};
    if (pixels) {
      const QRect picture(QPoint(0, 0), source->area.size());
      for (const auto& [id, r] : covered)
        if (const QRect local = r.translated(-source->area.topLeft()).intersected(picture); !local.isEmpty())
          hidden.push_back(local);
    }
  }
  if (!pixels) return nullptr;
  const QRect area = source->area;
  // Depth 24 and 32 come as 32 bits a pixel, blue first on little-endian servers.
  QImage shot(pixels, area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);

  const bool resize = shot.size() != plan.size;
  QImage framed;
  if (!hidden.empty() || resize) {
    framed = shot.copy();
    for (const QRect& local : hidden)
      for (int y = local.top(); y <= local.bottom(); ++y)
        std::memset(framed.scanLine(y) + local.left() * 4, 0, size_t(local.width()) * 4);
    // The pointer goes in before scaling, at the picture's own size.
    if (cursor && resize) drawCursor(framed, source->onRoot);
    if (resize) framed = framed.scaled(plan.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  const QImage& out = framed.isNull() ? shot : framed;

  auto& pool = pools_[plan.size];
  if (!pool) pool = PixelBufferPool::create(plan.size.width(), plan.size.height(), PixelFormat::bgra);
  PixelBufferRef buffer = pool ? pool->make() : nullptr;
  if (!buffer) buffer = PixelBuffer::make(out.width(), out.height(), PixelFormat::bgra);
  if (!buffer) return nullptr;
  const int width = out.width();
  const int height = out.height();
  const qsizetype stride = out.bytesPerLine();
  const uchar* bits = out.constBits();
  for (int y = 0; y < height; ++y)
    copyOpaque(reinterpret_cast<const uint32_t*>(bits + y * stride), reinterpret_cast<uint32_t*>(buffer->row(y)), width);
  if (cursor && !resize) {
    // Drawn straight into the new picture: no copy of its own.
    QImage onto(buffer->row(0), width, height, buffer->bytesPerRow(0), QImage::Format_RGB32);
    drawCursor(onto, source->onRoot);
  }
  buffer->setOpaque(true);
  return buffer;
}

}  // namespace pellavo::screen
