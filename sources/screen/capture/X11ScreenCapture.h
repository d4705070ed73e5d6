#pragma once
// Screen capture on an X11 display over its own xcb connection: the RandR
// monitors as displays (identified by their first output), the window
// manager's stacking list (front to back) as windows, each with its
// _NET_WM_NAME title and its WM_CLASS class as the owning program, and
// pictures read with GetImage from the root (displays) or the window itself.
// Requests are serialised on the one connection, so any thread may call.

#include "sources/screen/capture/ScreenCapture.h"

#include <QByteArray>

#include <memory>
#include <mutex>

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

 private:
  struct Atoms;
  std::vector<ContentDisplay> displays() const;
  std::optional<ContentWindow> describe(uint32_t id) const;
  // The rectangle on the root of a window, none when it is gone.
  std::optional<QRect> windowRect(uint32_t id) const;

  mutable std::mutex mutex_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  uint8_t depth_ = 24;
  std::unique_ptr<Atoms> atoms_;
  QString error_;
};

}  // namespace pellavo::screen
