#include "studio/widgets/Contrast.h"

namespace pellavo {

namespace {

QColor between(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                          float(from.greenF() + (to.greenF() - from.greenF()) * t),
                          float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

QColor readableOn(const QColor& colour, const QColor& behind, double ratio) {
  const QColor shown = paintedOver(colour, behind);
  if (contrastRatio(shown, behind) >= ratio) return shown;
  // Past a luminance of 0.18 black contrasts more than white; the far end reaches 4.5 on any surface.
  const QColor end = gfx::luminance(behind) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
  for (int step = 1; step < 20; ++step) {
    const QColor tried = between(shown, end, step / 20.0);
    if (contrastRatio(tried, behind) >= ratio) return tried;
  }
  return end;
}

}  // namespace pellavo
