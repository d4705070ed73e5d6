/*
 * Answers the switcher's questions to the desktop: whether a studio window can be seen, how a time
 * reads in the app's locale, and how much room a text takes. The window and text answers need a
 * QGuiApplication; without one they give false and a rough estimate.
 */
#include "studio/switcher/SwitcherServices.h"

#include "support/Localized.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pellavo {

bool SwitcherServices::studioWindowVisible() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    // Tool windows, popups and the like have other types and do not count as the studio being
    // seen.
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

QString SwitcherServices::formatClock(const QString& pattern, const QDateTime& time) {
  return appLocale().toString(time.toLocalTime(), pattern);
}

// Returns width, distance from first to last baseline, capital height and descent, in that order.
std::array<double, 4> SwitcherServices::measureText(const QString& text, const TextStyle& style, double maxWidth) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // Without fonts: a rough single-line estimate keeps frames finite.
    const double width = std::min(maxWidth, text.size() * style.size * 0.55);
    // Ten characters at size 20 give a width of 110, unless maxWidth is less, and then 0, 14 and
    // 4.
    return {width, 0, style.size * 0.7, style.size * 0.2};
  }
  QFont font(style.font.value_or(QString()));
  font.setPixelSize(std::max(1, int(std::lround(style.size))));
  const QFontMetricsF metrics(font);
  // The very tall box leaves width as the only limit, so the text wraps but is not bound by
  // height.
  const QRectF box = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextWordWrap, text);
  // A height of 58 at a line spacing of 20 rounds to 3 lines, so the baselines span 40. Empty text
  // counts as one line.
  const double lines = std::max(1.0, std::round(box.height() / metrics.lineSpacing()));
  return {box.width(), (lines - 1) * metrics.lineSpacing(), metrics.capHeight(), metrics.descent()};
}

}  // namespace pellavo
