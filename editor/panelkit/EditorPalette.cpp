#include "editor/panelkit/EditorPalette.h"

#include <cmath>
#include <cstdint>

namespace pellavo {

QColor EditorPalette::hexColor(const char* darkHex, const char* lightHex) const {
  const QString hex = QString::fromLatin1(dark ? darkHex : lightHex);
  if (hex.size() == 9) {  // #RRGGBBAA: Qt reads eight digits as #AARRGGBB
    QColor c(hex.left(7));
    c.setAlpha(hex.mid(7, 2).toInt(nullptr, 16));
    return c;
  }
  return QColor(hex);
}

QString editorTimecode(double seconds, double fps) {
  const double rate = std::isfinite(fps) && fps >= 1 ? fps : 1;
  const int64_t perSecond = std::max<int64_t>(1, std::llround(rate));
  const double frames = std::floor(seconds * rate + 1e-6);
  // Beyond 2^53 the frame count is no longer a whole number a double holds.
  if (!std::isfinite(frames) || seconds < 0 || frames > 9.0e15) return QStringLiteral("00:00:00:00");
  const auto total = static_cast<int64_t>(frames);
  const int64_t ff = total % perSecond;
  const int64_t s = total / perSecond;
  auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return two(s / 3600) + QLatin1Char(':') + two((s / 60) % 60) + QLatin1Char(':') + two(s % 60) + QLatin1Char(':') + two(ff);
}

}  // namespace pellavo
