#pragma once
// Contrast of colours by their relative luminance, as WCAG measures it.

#include <QColor>

namespace pellavo::gfx {

// The relative luminance of an opaque sRGB colour (0 to 1).
double luminance(const QColor& c);
// `top` painted over the opaque `bottom`.
QColor paintedOver(const QColor& top, const QColor& bottom);
// The contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace pellavo::gfx
