/*
 * Draws a layer's kind mark centred in a box, as a letter in the UI font or as a symbol, whichever
 * letter() decides.
 */
#include "studio/layers/LayerGlyph.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"

#include <QPainter>
#include <QRectF>

namespace pellavo {

QString LayerGlyph::letter() const {
  return symbol == QLatin1String("textformat") ? QStringLiteral("T") : QString();
}

QFont LayerGlyph::letterFont() const { return gfx::uiFont(size + 1.5); }

void LayerGlyph::draw(QPainter& painter, const QRectF& box, const QColor& color) const {
  const QString t = letter();
  if (!t.isEmpty()) {
    painter.save();
    painter.setFont(letterFont());
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, t);
    painter.restore();
    return;
  }
  // A square of side `size` on the box's centre, so a box that isn't square doesn't stretch the
  // symbol.
  const QRectF square(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
  gfx::drawSymbol(painter, square, symbol, color);
}

}  // namespace pellavo
