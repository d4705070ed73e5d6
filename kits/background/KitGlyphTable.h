#pragma once
// The character table a pixel background reads with GLYPH and GLYPHSOFT: one
// white character per cell, centred by its outline, the first `mirror` ones
// mirrored, in rows from the top. The layout is the one kitGlyph reads.

#include "kits/background/KitBackgroundItem.h"

#include <QImage>

#include <optional>

namespace pellavo {

// A premultiplied sRGB image of columns × w by rows × h pixels; none without
// characters or when the image cannot be made.
std::optional<QImage> kitGlyphAtlas(const KitBackgroundItem::Glyphs& glyphs, double cellWidth, double cellHeight);

}  // namespace pellavo
