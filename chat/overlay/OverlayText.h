#pragma once
// Plain-text layout for on-air pictures. Chat text and author names come from
// strangers, so they are never read as markup: QTextLayout takes the string
// as it is ("<img src=…>" shows as those characters).

#include "platform/picture/PictureTexts.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;
class QRectF;

namespace pellavo {

struct OverlayText {
  QString text;
  QFont font;  // pixel-sized
  QColor color = Qt::white;
  double lineHeightMultiple = 1;
};

// Width and height (whole units, rounded up) of `text` wrapped at `maxWidth`
// and limited to `maxLines` lines: the laid-out size, capped by maxWidth and
// by maxLines lines of 1.2 × the font's line height, plus 2.
QSizeF measureOverlayText(const OverlayText& text, int maxLines, double maxWidth);

// Draws `text` word-wrapped at the box's width from its top; lines that do
// not fit the box's height are left out (no ellipsis). With `texts`, each
// line drawn is added, in the painter's pixels, for the look check.
void drawOverlayText(QPainter& painter, const OverlayText& text, const QRectF& box,
                     std::vector<PictureText>* texts = nullptr);

// A pixel-sized font of the studio's interface family.
QFont overlayFont(double pixels, QFont::Weight weight);

}  // namespace pellavo
