/*
 * Turns a chosen screen source and a list of the displays and windows on offer into what to
 * capture and at which pixel size. Displays are found by id, apps by their largest ordinary
 * window, and single windows by title. The same list also serves to measure a source against the
 * display it sits on. Nothing is stored between calls, and no value is returned when nothing fits.
 */
#include "sources/screen/capture/CapturePlan.h"

#include <algorithm>
#include <cmath>

namespace pellavo::screen {

// Converts points to pixels and limits the width to 3840, shrinking the height by the same factor.
// A display of 2560 by 1440 at ratio 2 would be 5120 by 2880 and becomes 3840 by 2160. The height
// has no limit of its own.
QSize captureSize(QSizeF points, double ratio) {
  const double W = points.width() * ratio;
  const double H = points.height() * ratio;
  // Widths up to 1 skip the division, which covers a zero width as well.
  const double s = W <= 1 ? 1.0 : std::min(1.0, 3840 / W);
  // No side gets smaller than 2, even for an empty frame.
  auto side = [](double v) { return std::max(2, static_cast<int>(std::lround(v))); };
  return {side(W * s), side(H * s)};
}

std::optional<ContentWindow> mainWindow(const std::optional<QString>& bundleID, const ShareableContent& content) {
  std::optional<ContentWindow> best;
  for (const ContentWindow& w : content.windows) {
    // Two missing bundle ids compare equal, so a source without one matches windows without one.
    if (w.bundleID != bundleID || !w.onScreen || w.layer != 0) continue;
    if (!(w.frame.width() > 120 && w.frame.height() > 80)) continue;
    const double area = w.frame.width() * w.frame.height();
    // Only a larger area replaces the choice, so the earlier of two equal windows stays.
    if (!best || area > best->frame.width() * best->frame.height()) best = w;
  }
  return best;
}

std::optional<CapturePlan> planCapture(const ScreenSource& source, const ShareableContent& content, bool includeSelf,
                                       const QString& ownBundleID, double ratio, int64_t ownProcess) {
  CapturePlan plan;
  switch (source.kind) {
    case ScreenSource::Kind::display: {
      if (content.displays.empty()) return std::nullopt;
      auto it = std::find_if(content.displays.begin(), content.displays.end(),
                             [&](const ContentDisplay& d) { return source.displayID && d.id == *source.displayID; });
      // A display that is gone, or was never named, is replaced by the first in the list. The list
      // was checked above, so front() exists.
      const ContentDisplay& display = it != content.displays.end() ? *it : content.displays.front();
      // A capture that starts while the launch film plays has no studio window
      // to see yet; the studio's windows that come later must never show.
      if (!includeSelf) {
        if (!ownBundleID.isEmpty()) plan.excludedApplications.push_back(ownBundleID);
        // A process number of 0 or less stands for none and is not added.
        if (ownProcess > 0) plan.excludedProcesses.push_back(ownProcess);
      }
      plan.size = captureSize(display.frame.size(), ratio);
      plan.displayID = display.id;
      return plan;
    }
    case ScreenSource::Kind::app: {
      const std::optional<ContentWindow> window = mainWindow(source.bundleID, content);
      if (!window) return std::nullopt;
      plan.size = captureSize(window->frame.size(), ratio);
      plan.windowID = window->id;
      return plan;
    }
    case ScreenSource::Kind::window: {
      const ContentWindow* first = nullptr;
      const ContentWindow* titled = nullptr;
      for (const ContentWindow& w : content.windows) {
        // Unlike mainWindow, this accepts windows that are off screen or on another layer, as long
        // as they are wider than 50.
        if (w.bundleID != source.bundleID || !(w.frame.width() > 50)) continue;
        if (!first) first = &w;
        if (w.title == source.windowTitle) {
          titled = &w;
          break;
        }
      }
      // An exact title wins wherever it is in the list; otherwise the first window of the same app
      // that is wide enough is used.
      const ContentWindow* chosen = titled ? titled : first;
      if (!chosen) return std::nullopt;
      plan.size = captureSize(chosen->frame.size(), ratio);
      plan.windowID = chosen->id;
      return plan;
    }
  }
  return std::nullopt;
}

// Picks the display that shares the largest area with the rectangle. A rectangle that touches none
// of them, or no rectangle at all, gives the first display.
std::optional<ContentDisplay> displayContaining(const std::optional<QRectF>& rect, const ShareableContent& content) {
  if (content.displays.empty()) return std::nullopt;
  if (!rect) return content.displays.front();
  auto area = [&](const ContentDisplay& d) {
    const QRectF i = d.frame.intersected(*rect);
    return i.isEmpty() ? 0.0 : i.width() * i.height();
  };
  const ContentDisplay* best = &content.displays.front();
  double bestArea = area(*best);
  for (size_t i = 1; i < content.displays.size(); ++i) {
    const double a = area(content.displays[i]);
    if (a > bestArea) {
      best = &content.displays[i];
      bestArea = a;
    }
  }
  return *best;
}

// Returns the size of the source and that of its display, both in points and without the pixel
// limit. It is stricter than planCapture: a missing display or a title that does not match gives
// no value instead of a substitute.
std::optional<std::pair<QSizeF, QSizeF>> measureSource(const ScreenSource& source, const ShareableContent& content) {
  std::optional<ContentWindow> window;
  switch (source.kind) {
    case ScreenSource::Kind::display:
      for (const ContentDisplay& d : content.displays)
        if (source.displayID && d.id == *source.displayID) return std::pair{d.frame.size(), d.frame.size()};
      return std::nullopt;
    case ScreenSource::Kind::app:
      window = mainWindow(source.bundleID, content);
      break;
    case ScreenSource::Kind::window:
      for (const ContentWindow& w : content.windows) {
        if (w.bundleID == source.bundleID && w.title == source.windowTitle) {
          window = w;
          break;
        }
      }
      break;
  }
  if (!window) return std::nullopt;
  const std::optional<ContentDisplay> display = displayContaining(window->frame, content);
  if (!display) return std::nullopt;
  return std::pair{window->frame.size(), display->frame.size()};
}

}  // namespace pellavo::screen
