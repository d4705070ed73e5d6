#include "studio/widgets/Contrast.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

double luminance(const QColor& c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor between(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                          float(from.greenF() + (to.greenF() - from.greenF()) * t),
                          float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

QColor paintedOver(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF();
  return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                          float(top.greenF() * a + bottom.greenF() * (1 - a)),
                          float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& behind, double ratio) {
  const QColor shown = paintedOver(colour, behind);
  if (contrastRatio(shown, behind) >= ratio) return shown;
  // Past a luminance of 0.18 black contrasts more than white; the far end reaches 4.5 on any surface.
  const QColor end = luminance(behind) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
  for (int step = 1; step < 20; ++step) {
    const QColor tried = between(shown, end, step / 20.0);
    if (contrastRatio(tried, behind) >= ratio) return tried;
  }
  return end;
}

}  // namespace pellavo
