#include "engine/switcher/SwitcherServices.h"

#include "engine/text/ClockFormat.h"
#include "engine/textfit/TextFit.h"
#include "support/Localized.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pellavo {

bool SwitcherServices::studioWindowVisible() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    const Qt::WindowType type = window->type();
    if (type != Qt::Window && type != Qt::Dialog) continue;  // the normal window level only
    if (!window->isVisible() || window->visibility() == QWindow::Minimized) continue;
    // X11 and Wayland cannot tell occlusion: an exposed window counts as seen.
    if (!window->isExposed() || window->width() <= 200) continue;
    if (window->property("pellavoVideoEditor").toBool()) continue;
    return true;
  }
  return false;
}

bool SwitcherServices::fitSceneText(StudioScene& scene) {
  // Measuring needs the fonts of a GUI application.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return TextFit::fitScene(scene);
}

// Clock patterns use the Unicode date-format letters ("SS" is hundredths), not Qt's.
QString SwitcherServices::formatClock(const QString& pattern, const QDateTime& time) {
  return pellavo::formatClock(pattern, time);
}

std::array<double, 4> SwitcherServices::measureText(const QString& text, const TextStyle& style, double maxWidth) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // Without fonts: a rough single-line estimate keeps frames finite.
    const double width = std::min(maxWidth, text.size() * style.size * 0.55);
    return {width, 0, style.size * 0.7, style.size * 0.2};
  }
  // The layout the renderer draws with, so the box holds the drawn text.
  const TextFit::Metrics m = TextFit::measure(text, style, maxWidth);
  return {m.width, m.lineSpan, m.capHeight, m.descent};
}

}  // namespace pellavo
