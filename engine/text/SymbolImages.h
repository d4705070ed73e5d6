#pragma once
// Named symbol images as bitmaps for drawn content, from the one symbol table
// (platform/gfx/Symbols.cpp), where a feature that needs another symbol adds
// its row.

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace pellavo {

// The path of the SVG file of a symbol name, none for a name without a row.
std::optional<QString> symbolFile(const QString& name);
// The symbol drawn in `color` into a square image of `side` pixels, none
// when the name is unknown or the file does not render.
std::optional<QImage> symbolBitmap(const QString& name, int side, const QColor& color);

}  // namespace pellavo
