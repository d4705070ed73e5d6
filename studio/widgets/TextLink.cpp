/*
 * Draws underlined text as a button. The constructor stores the font on the widget, so sizeHint()
 * measures exactly what paintEvent() draws, and the opacity is read at each paint to follow the
 * pressed state.
 */
#include "studio/widgets/TextLink.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {

TextLink::TextLink(const QString& title, double px, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  QFont font = gfx::uiFont(px);
  font.setUnderline(true);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  // Fixed both ways, so a layout does not stretch the clickable area beyond the text.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextLink::sizeHint() const {
  const QFontMetricsF metrics(font());
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
               static_cast<int>(std::ceil(metrics.height())));
}

void TextLink::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font());
  p.setPen(Palette::primary(appearanceOf(this), labelOpacity()));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace pellavo
