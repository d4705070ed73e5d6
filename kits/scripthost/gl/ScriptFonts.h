#pragma once
// Fonts as scripts name them: a comma-separated family list with generic
// names, a CSS weight and an italic flag, resolved to an installed or
// registered font. Resolved fonts are cached for the process; the cache is
// emptied whole when it grows past 256 entries or a font is registered.

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace pellavo::scripthost {

// Never fails: the studio's system font (Inter) is the last resort. The size
// is clamped to 1...1000 and is in pixels of a canvas.
QFont resolveFont(const QString& familyList, int weight, bool italic, double size);

// One line of text laid out in a font (fallback fonts for characters it
// lacks), as an outline with the baseline at y = 0 and y growing downward.
struct TextLine {
  QPainterPath path;
  double width = 0;    // typographic width
  QRectF ink;          // bounds of the outline; empty without ink
  double ascent = 0;   // of the font
  double descent = 0;  // of the font, positive
};
TextLine makeTextLine(const QString& text, const QFont& font);

}  // namespace pellavo::scripthost
