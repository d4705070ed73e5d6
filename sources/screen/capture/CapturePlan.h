#pragma once
// How a screen source is captured: which display or window, at what size.
// Works on a plain description of what the desktop offers, so the rules are
// the same for every capture back-end and can be tested without one.

#include "sources/screen/capture/ScreenSource.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QStringList>

#include <utility>

namespace pellavo::screen {

struct ContentDisplay {
  uint32_t id = 0;
  QRectF frame;  // points, on the global desktop
};

struct ContentWindow {
  uint32_t id = 0;
  QRectF frame;  // points
  std::optional<QString> title;
  bool onScreen = true;
  int layer = 0;  // 0 for normal windows
  std::optional<QString> bundleID;  // the owning program, when known
};

// What can be captured, in the desktop's order (windows front to back).
struct ShareableContent {
  std::vector<ContentDisplay> displays;
  std::vector<ContentWindow> windows;
  QStringList applications;  // the running programs' identifiers
  QHash<QString, QString> applicationNames;  // identifier → the name shown; the identifier when absent
  QString applicationName(const QString& id) const { return applicationNames.value(id, id); }
};

struct CapturePlan {
  QSize size;  // pixels, each side at least 2
  std::optional<uint32_t> windowID;   // application and window captures
  std::optional<uint32_t> displayID;  // display captures
  // Display captures without the studio: its program and its process, whose
  // windows are left out whether or not they are on screen yet.
  QStringList excludedApplications;
  QList<int64_t> excludedProcesses;
  bool operator==(const CapturePlan&) const = default;
};

// Points to capture pixels: times the screen's device-pixel ratio, at most
// 3840 wide with the aspect kept, rounded half away from zero, at least 2.
QSize captureSize(QSizeF points, double ratio);

// The window an application capture shows: its largest normal on-screen
// window wider than 120 and taller than 80 points (the earlier on a tie).
std::optional<ContentWindow> mainWindow(const std::optional<QString>& bundleID, const ShareableContent& content);

// The plan of a source, or none when its display or window cannot be found.
// A display that is gone falls back to the first display. `ownProcess` 0:
// the studio's windows are known by their program alone.
std::optional<CapturePlan> planCapture(const ScreenSource& source, const ShareableContent& content, bool includeSelf,
                                       const QString& ownBundleID, double ratio, int64_t ownProcess = 0);

// The display that holds the larger part of `rect` (the earlier on a tie,
// the first when it meets none); the first display without a rectangle.
std::optional<ContentDisplay> displayContaining(const std::optional<QRectF>& rect, const ShareableContent& content);

// A source's content size and the size of the display it lies on, in points,
// as the picker stores them; none when its display or window is not found.
// A window source is measured only when its very window (owner and title) is
// there.
std::optional<std::pair<QSizeF, QSizeF>> measureSource(const ScreenSource& source, const ShareableContent& content);

}  // namespace pellavo::screen
