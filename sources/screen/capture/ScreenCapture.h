#pragma once
// What a capture back-end offers the screen streams: the desktop's displays,
// windows and programs, and one picture of a plan's display or window. The
// studio picks one back-end at start (X11 under "xcb", the desktop portal
// under "wayland"); the streams and the picker only speak to this interface.

#include "platform/picture/PixelBuffer.h"
#include "sources/screen/capture/CapturePlan.h"

#include <QImage>

#include <functional>
#include <optional>

namespace pellavo::screen {

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // The desktop now; none when the back-end cannot reach it (the error is in
  // `lastError`).
  virtual std::optional<ShareableContent> content() = 0;
  // One BGRA picture of the plan's display or window at the plan's size;
  // none when the display or window is gone. Any thread.
  virtual PixelBufferRef grab(const CapturePlan& plan, bool cursor) = 0;
  // Whether the plan's picture changed since `reader`'s last grab of it;
  // unknown when the back-end cannot tell. An answer other than `unchanged`
  // starts a new round: the reader's next grab is the one it compares with.
  enum class Change { unknown, unchanged, changed };
  virtual Change changeSince(const void* /*reader*/, const CapturePlan& /*plan*/, bool /*cursor*/) {
    return Change::unknown;
  }
  // The reader no longer reads.
  virtual void forget(const void* /*reader*/) {}
  // Where one window is now (points), none when it is gone.
  virtual std::optional<QRectF> windowFrame(uint32_t /*id*/) { return std::nullopt; }
  // The owning program of the window in front: none when no window is in
  // front, an empty identifier when the program is unknown.
  virtual std::optional<std::optional<QString>> frontmost() { return std::nullopt; }
  // The icon a window carries (its program's), null when it has none.
  virtual QImage icon(uint32_t /*window*/) { return {}; }
  // Device pixels per point of the desktop.
  virtual double devicePixelRatio() const { return 1.0; }
  virtual QString lastError() const { return {}; }

  // A back-end whose sources are chosen in the desktop's own dialog (the
  // portal) opens each source's cast itself instead of planning it from
  // `content`: `done` comes on the main thread with the plan, or none and the
  // error. `close` ends a cast that `open` began.
  virtual bool opensSources() const { return false; }
  using Opened = std::function<void(std::optional<CapturePlan>, QString)>;
  virtual void open(const ScreenSource& /*source*/, Opened done) { done(std::nullopt, lastError()); }
  virtual void close(const CapturePlan& /*plan*/) {}
  // Whether the plan's pictures show the pointer, when the back-end decided
  // that once for the whole cast and cannot switch it (the portal: the
  // desktop draws it in or not, and does not say which program is in front).
  virtual std::optional<bool> fixedCursor(const CapturePlan& /*plan*/) const { return std::nullopt; }
};

}  // namespace pellavo::screen
