#pragma once
// Named symbol images. Every symbol name the program uses maps to one SVG of
// the open icon set shipped in resources/symbols (its licence beside it);
// features that need another symbol add a row to the table in
// SymbolImages.cpp.

#include <QImage>
#include <QString>

#include <optional>

namespace pellavo {

// The SVG file of a symbol name, none for a name without a row.
std::optional<QString> symbolFile(const QString& name);
// The symbol drawn in `color` into a square image of `side` pixels, none
// when the name is unknown or the file does not render.
std::optional<QImage> symbolBitmap(const QString& name, int side, const QColor& color);

}  // namespace pellavo
