#pragma once
// Drawing data shared by the studio's views: the strokes of the studio's own
// mark, and the vector marks of the streaming platforms.

#include "engine/model/SvgPath.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace pellavo {

// One stroke of the studio mark drawn up to `progress` (clamped to 0…1):
// 2·count + 3 points, or 2·count + 2 when mirrored (the second stroke, turned
// 180° about the centre). `count` is the points per arc, at least 2.
std::vector<QPointF> markArcPointList(bool mirrored, int count, QPointF center, double size, double progress);
// The same points joined by straight lines and closed.
QPainterPath markArcPoints(bool mirrored, int count, QPointF center, double size, double progress);

struct BrandMark {
  struct Part {
    VectorPath path;
    std::optional<QString> color;  // none: the mark's colour
  };
  struct Mark {
    QSizeF size;
    std::vector<Part> parts;
    QString color;
  };

  // "youtube", "twitch", "kick", "x"; built once.
  static const std::map<QString, Mark>& marks();
  static const Mark* mark(const QString& id);
};

// "#FF0033" → an opaque sRGB colour; a text that does not read as an unsigned
// 32-bit hexadecimal number is black.
QColor brandHexColor(const QString& text);

}  // namespace pellavo
