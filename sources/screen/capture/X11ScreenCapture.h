#pragma once
// Screen capture on an X11 display over its own xcb connection: the RandR
// monitors as displays (identified by their first output), the window
// manager's stacking list (front to back) as windows, each with its
// _NET_WM_NAME title and its WM_CLASS class as the owning program. Pictures
// are read through a shared-memory segment (MIT-SHM) where the server offers
// it, from the root for displays and, for windows, from the window's own
// off-screen pixmap (Composite), so a covered window still shows its own
// pixels; the pointer is drawn in from XFixes, and XDamage tells whether
// anything changed since a reader's last picture. Each extension that is
// missing falls back to the plain request. Requests are serialised on the
// one connection, so any thread may call.

#include "sources/screen/capture/ScreenCapture.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <map>
#include <memory>
#include <mutex>
#include <set>

struct xcb_connection_t;

namespace pellavo::screen {

class X11ScreenCapture final : public ScreenCapture {
 public:
  // `display` empty: $DISPLAY.
  explicit X11ScreenCapture(const QByteArray& display = {});
  ~X11ScreenCapture() override;

  bool connected() const { return connection_ != nullptr; }
  std::optional<ShareableContent> content() override;
  PixelBufferRef grab(const CapturePlan& plan, bool cursor) override;
  QString lastError() const override;
  std::optional<QRectF> windowFrame(uint32_t id) override;
  std::optional<std::optional<QString>> frontmost() override;
  // The _NET_WM_ICON image nearest to 64 pixels.
  QImage icon(uint32_t window) override;
  Change changeSince(const void* reader, const CapturePlan& plan, bool cursor) override;
  void forget(const void* reader) override;
  // Which extensions the server offered (for tests and the benchmark).
  bool sharedMemory() const { return shm_.enabled; }
  bool composite() const { return composite_; }
  bool damage() const { return damage_; }

 private:
  struct Atoms {
    uint32_t stacking, state, hidden, type, normal, dialog, name, utf8, active, icon, pid;
  };
  std::vector<ContentDisplay> displays() const;
  std::optional<ContentWindow> describe(uint32_t id) const;
  // The rectangle on the root of a window, none when it is gone.
  std::optional<QRect> windowRect(uint32_t id) const;
  // Where the shown top-level windows of the plan's excluded programs and
  // processes lie on the root, by window.
  std::map<uint32_t, QRect> excludedRects(const CapturePlan& plan) const;

  void initExtensions();
  // The drawable and rectangle a plan reads (in the drawable's coordinates),
  // and where that rectangle lies on the root; the caller frees `pixmap`.
  struct Source {
    uint32_t drawable = 0;
    uint32_t pixmap = 0;
    QRect area;
    QPoint onRoot;
  };
  std::optional<Source> sourceOf(const CapturePlan& plan);
  // One Z-pixmap read of `area` of `drawable`: 32 bits a pixel, `area.width() * 4` bytes a row.
  const uint8_t* readPixels(uint32_t drawable, const QRect& area, QByteArray& plain);
  bool ensureSegment(size_t bytes);
  void dropSegment();
  void pumpDamage();
  // Undoes the redirection and damage of a window no reader reads any more.
  void release(uint32_t drawable);
  void drawCursor(QImage& image, QPoint onRoot);

  struct Shm {
    bool enabled = false;
    uint32_t seg = 0;
    int id = -1;
    uint8_t* address = nullptr;
    size_t size = 0;
  };
  struct Reader {
    uint32_t drawable = 0;
    uint32_t damage = 0;
    bool dirty = true;
    QPoint cursor;
    uint32_t cursorSerial = 0;
  };
  Shm shm_;
  bool composite_ = false;
  bool damage_ = false;
  bool xfixes_ = false;
  uint8_t damageEvent_ = 0;
  std::map<uint32_t, uint32_t> damages_;  // drawable → damage object
  std::map<const void*, Reader> readers_;
  std::set<uint32_t> redirected_;
  // The excluded windows as the last picture left them, and for which lists.
  struct Excluded {
    QStringList applications;
    QList<int64_t> processes;
    std::map<uint32_t, QRect> rects;
  };
  Excluded lastExcluded_;
  std::map<QSize, std::shared_ptr<PixelBufferPool>, bool (*)(const QSize&, const QSize&)> pools_{
      [](const QSize& a, const QSize& b) { return std::pair(a.width(), a.height()) < std::pair(b.width(), b.height()); }};

  mutable std::mutex mutex_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  uint8_t depth_ = 24;
  std::unique_ptr<Atoms> atoms_;
  QString error_;
};

}  // namespace pellavo::screen
