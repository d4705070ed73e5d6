#pragma once
// Named symbol images. The code names symbols the way the design does
// ("gearshape.fill", "checkmark"); one table maps each name to an SVG of the
// Tabler icon set in resources/symbols/. Add a row here for a new name.

#include "platform/gfx/UiFont.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace pellavo::gfx {

// Code names a symbol through symbol() with a literal, so that a test finds every name used
// in the sources and checks that the table holds it.
inline QString symbol(const char* name) { return QString::fromLatin1(name); }

// Every name of the table.
QStringList symbolNames();
// The SVG file of a name; empty for a name the table does not hold.
QString symbolFile(const QString& name);

// Draws the symbol fitted into `box` in `color`; a heavier weight draws the
// outline symbols with a thicker stroke. An unknown name draws nothing, logs
// once and returns false.
bool drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color,
                UiWeight weight = UiWeight::regular);

// The side of the square a symbol takes beside text of `px` pixels.
inline double symbolBoxForText(double px) { return px * 1.25; }

}  // namespace pellavo::gfx
