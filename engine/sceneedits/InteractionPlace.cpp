/*
 * Turns a position word and fractions into a pixel rectangle by computing a box in doubles, then
 * rounding its edges. Tall canvases take a band whose height is bounded; the others take a box
 * sized by both fractions and kept inside the margins.
 */
#include "engine/sceneedits/InteractionPlace.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

QRect InteractionPlace::rect(double width, double height) const {
  const QString word = at.toLower();
  const bool top = word.startsWith(QLatin1String("top"));
  const double m = std::min(width, height) * margin;
  double x = 0, y = 0, bw = 0, bh = 0;
  if (height > width) {
    bw = width - 2 * m;
    x = m;
    // On a canvas 1920 high, h 0.5 gives 576, while h 0.8 would give 0.48 of the height and is
    // held at 0.42.
    bh = std::clamp(0.6 * h * height, 0.22 * height, 0.42 * height);
    // The bottom edge keeps five margins clear, the top three.
    y = top ? 3 * m : height - bh - 5 * m;
  } else {
    bw = std::min(width * w, width - 2 * m);
    bh = std::min(height * h, height - 2 * m);
    if (word.contains(QLatin1String("left")))
      x = m;
    else if (word.contains(QLatin1String("right")))
      x = width - bw - m;
    else
      x = (width - bw) / 2;
    if (top)
      y = m;
    else if (word.startsWith(QLatin1String("bottom")))
      y = height - bh - m;
    else
      y = (height - bh) / 2;
  }
  // Outward: the origin down, the far edges up.
  const int left = int(std::floor(x));
  const int upper = int(std::floor(y));
  const int right = int(std::ceil(x + bw));
  const int lower = int(std::ceil(y + bh));
  // The size comes from the rounded edges: x 10.9 with width 20.2 spans 10 to 32, so 22 pixels,
  // where rounding the width alone would give 21 and cut the box.
  return QRect(left, upper, right - left, lower - upper);
}

}  // namespace pellavo
