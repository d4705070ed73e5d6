#pragma once
// Contrast of text colours that come from outside (chat authors' colours)
// against the surface they are drawn on.

#include "platform/gfx/Contrast.h"

#include <QColor>

namespace pellavo {

using gfx::contrastRatio;
using gfx::paintedOver;
// `colour` as it shows over `behind` (opaque), moved towards black on a light
// surface or white on a dark one by the least step that reaches `ratio`.
QColor readableOn(const QColor& colour, const QColor& behind, double ratio = 4.5);

}  // namespace pellavo
