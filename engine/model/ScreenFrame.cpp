/*
 * Converts a pixel aspect to canvas fractions, so 16:9 content 0.5 wide is 0.5 high, then shrinks
 * both sides together to fit.
 */
#include "engine/model/ScreenFrame.h"

namespace pellavo {

NRect fittedScreenFrame(double aspect, double width, double maximum) {
  const double a = aspect <= 0.01 ? 0.01 : aspect;
  double w = width;
  double h = 16 * w / 9 / a;
  if (h > maximum) {
    w = w * maximum / h;
    h = maximum;
  }
  if (w > maximum) {
    h = maximum / w * h;
    w = maximum;
  }
  return NRect{(1 - w) / 2, (1 - h) / 2, w, h};
}

}  // namespace pellavo
