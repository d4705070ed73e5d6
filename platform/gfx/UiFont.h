#pragma once
// The studio's own interface type: Inter in its static cuts, sized in logical
// pixels. (Text inside scenes goes through the renderer's font library, not here.)

#include <QFont>
#include <QString>

class QPainter;
class QRectF;

namespace pellavo::gfx {

enum class UiWeight { regular, medium, semibold, bold };

// "Inter", or "DejaVu Sans" when Inter is not installed (logged once).
QString uiFamily();

// Qt sizes fonts in points; our sizes are logical pixels.
double pointSizeForPixels(double px, double logicalDpi);
// The logical DPI of the primary screen (96 without one).
double uiLogicalDpi();

QFont uiFont(double px, UiWeight weight = UiWeight::regular);

// Digits set in cells as wide as the widest digit, so "11:11" is as wide as
// "00:00" (Qt 6.4 cannot turn on the font's tabular figures).
double digitCellWidth(const QFont& font);
double digitTextWidth(const QFont& font, const QString& text);
// Draws `text` with digit cells, aligned in `box` like drawText would.
void drawDigitText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);

}  // namespace pellavo::gfx
