#pragma once
// Fills the mixer's raised controls share: the top-to-bottom bevel of a key
// and the inner hairline every control edges itself with.

#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QLinearGradient>

namespace pellavo::mixer {

inline QLinearGradient raisedFill(const QRectF& r, Appearance a) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, Palette::bevelTop.in(a));
  g.setColorAt(1, Palette::bevelBottom.in(a));
  return g;
}

inline void edge(QPainter& p, const QRectF& r, double radius, const QColor& colour, double width = 0.75) {
  look::strokeInside(p, r, radius, colour, width);
}

}  // namespace pellavo::mixer
