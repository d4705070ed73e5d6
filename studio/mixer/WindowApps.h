#pragma once
// Applications with a top-level window on an X11 display: the window
// manager's client list, each window's process (its executable's name is the
// identifier), its class as the shown name and its icon. Nothing without a
// display or a window manager that keeps the list.

#include "studio/mixer/AppSource.h"

#include <QByteArray>

namespace pellavo {

// The applications of the display named `display` (empty: $DISPLAY).
std::vector<ListedApp> windowApps(const QByteArray& display = {});

// The name of a process's executable, from /proc; empty when unknown.
QString executableName(qint64 pid);

// The shown name in a WM_CLASS value (instance and class, each ended by a
// zero): the class, else the instance.
QString nameFromWmClass(const QByteArray& value);

// The icon among the _NET_WM_ICON data (width, height, ARGB pixels, repeated)
// closest to `side` points; none when the data holds no whole icon.
QImage iconFromNetWmIcon(const uint32_t* data, size_t words, int side);

}  // namespace pellavo
