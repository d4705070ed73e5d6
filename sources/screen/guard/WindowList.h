#pragma once
// The desktop's windows as the secret guard needs them: which windows are on
// screen, front to back, where, and which program owns each. On X11 the
// studio reads it from the X server (stacking order, frame bounds and
// WM_CLASS; `screen::X11WindowList`); elsewhere the stand-in knows no
// windows, and the guard masks only what it reads.

#include "platform/picture/Geometry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

struct DesktopWindow {
  uint32_t id = 0;
  RectF bounds;       // global desktop points, origin top-left, y down
  int layer = 0;      // 0: normal windows; others are panels, docks, menus
  QString ownerClass; // the owner program's window class (lower case)
};

class WindowList {
 public:
  virtual ~WindowList() = default;
  // On-screen windows without desktop elements, front to back.
  virtual std::vector<DesktopWindow> onScreen() const { return {}; }
  virtual std::optional<DesktopWindow> window(uint32_t /*id*/) const { return std::nullopt; }
  // A display's bounds in global desktop points; none for an unknown display.
  virtual std::optional<RectF> displayBounds(uint32_t /*display*/) const { return std::nullopt; }
};

}  // namespace pellavo
