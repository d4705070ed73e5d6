#pragma once
// The desktop's windows on an X11 display, as the secret guard asks for them:
// the window manager's stacking list turned front to back, each window's
// frame on the root, its type (normal windows are layer 0) and its WM_CLASS
// class as the owner; displays are the RandR monitors. Without a display the
// list is empty. Any thread: requests are serialised on one connection.

#include "sources/screen/guard/WindowList.h"

#include <QByteArray>

#include <memory>
#include <mutex>

struct xcb_connection_t;

namespace pellavo::screen {

class X11WindowList final : public WindowList {
 public:
  // `display` empty: $DISPLAY.
  explicit X11WindowList(const QByteArray& display = {});
  ~X11WindowList() override;

  bool connected() const { return connection_ != nullptr; }
  std::vector<DesktopWindow> onScreen() const override;
  std::optional<DesktopWindow> window(uint32_t id) const override;
  // A RandR monitor's rectangle on the root; `display` is its first output.
  std::optional<RectF> displayBounds(uint32_t display) const override;

 private:
  struct Atoms;
  std::optional<DesktopWindow> describe(uint32_t id, bool requireVisible) const;

  mutable std::mutex mutex_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  std::unique_ptr<Atoms> atoms_;
};

// The class in a WM_CLASS value (instance and class, each ended by a zero),
// lower-cased; the instance when there is no class.
QString classFromWmClass(const QByteArray& value);

}  // namespace pellavo::screen
