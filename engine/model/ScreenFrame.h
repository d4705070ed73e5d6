#pragma once
// Placement of captured screens and windows on the 16:9 canvas.

#include "engine/model/Geometry.h"

namespace pellavo {

// A centred rectangle, in canvas fractions, for content of a pixel aspect
// (width over height) that starts `width` wide and is at most `maximum` on
// either side.
NRect fittedScreenFrame(double aspect, double width, double maximum);

}  // namespace pellavo
