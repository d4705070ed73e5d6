#pragma once
// Contrast of text colours that come from outside (chat authors' colours)
// against the surface they are drawn on.

#include <QColor>

namespace pellavo {

// `top` painted over the opaque `bottom`.
QColor paintedOver(const QColor& top, const QColor& bottom);
// The contrast ratio of two opaque colours by their relative luminance (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// `colour` as it shows over `behind` (opaque), moved towards black on a light
// surface or white on a dark one by the least step that reaches `ratio`.
QColor readableOn(const QColor& colour, const QColor& behind, double ratio = 4.5);

}  // namespace pellavo
