#pragma once
// A layer's kind symbol as the layer lists draw it. The text kind is drawn as
// the letter "T" a little larger than the symbols, which reads better at list size.

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRectF;

namespace pellavo {

struct LayerGlyph {
  QString symbol;
  double size = 11;

  // The letter drawn instead of the symbol, or empty when the symbol is drawn.
  QString letter() const;
  // The font of the letter: the UI font at size + 1.5, regular.
  QFont letterFont() const;
  // Draws the glyph centred in `box`.
  void draw(QPainter& painter, const QRectF& box, const QColor& color) const;
};

}  // namespace pellavo
