#pragma once
// Caption text art: one caption row's text as a picture in the box, clean or
// highlight look, with the line metrics the layer renderer rolls lines by.
// Made only when the row's key changes; the renderer caches it.

#include "platform/picture/Picture.h"
#include "engine/model/LiveBoxes.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

namespace CaptionArt {

enum class Role { speech, translation };

struct Made {
  Picture image;  // origin at the lower left of the text block, margin M around it
  QImage pixels;  // the same drawing, premultiplied ARGB, first row at the top
  double width = 0;
  int first = 0;                      // index of the first drawn line among all lines
  double advance = 0;                 // from one drawn line to the next, pixels
  int rows = 0;                       // drawn lines
  std::vector<qsizetype> lineStarts;  // UTF-16 offset of every line's first character
  double margin = 0;
  // For the look check, in a look-check run only: each drawn line's words
  // and box (in `image`'s coordinates), their colour and size, and the
  // outline right under them when the look draws one.
  struct Line {
    QString text;
    QRectF box;
  };
  std::vector<Line> lines;
  QColor ink;
  std::optional<QColor> ground;
  double pixelSize = 0;
  bool bold = false;
};
using MadeRef = std::shared_ptr<const Made>;

QString key(const QString& text, const CaptionBox& box, bool highlight, Role role, double width, double scale);
MadeRef make(const QString& text, const CaptionBox& box, bool highlight, Role role, double width, double scale);
QColor translationColor();

}  // namespace CaptionArt

// The UTF-16 (start, length) of the last word, none when the text is blank.
std::optional<std::pair<qsizetype, qsizetype>> lastWordRange(const QString& text);
// "#RRGGBB" as a colour; any other text is the system yellow.
QColor captionAccentColor(const QString& accent);
// The first letter upper case in the interface language.
QString capitalizedFirstLetter(const QString& text);

}  // namespace pellavo
