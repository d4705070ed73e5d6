/*
 * Paints a label at the left and a value at the right on one line. The value is measured first and
 * the label is elided into what remains.
 */
#include "studio/widgets/InfoRow.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {

InfoRow::InfoRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), label_(label), value_(value) {
  setObjectName(label);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InfoRow::setValue(const QString& value) {
  // An unchanged value costs no repaint. A changed one needs no new layout, as the size hint
  // doesn't depend on it.
  if (value == value_) return;
  value_ = value;
  update();
}

QSize InfoRow::sizeHint() const { return {160, int(std::ceil(QFontMetricsF(gfx::uiFont(12)).height())) + 2}; }

void InfoRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  const QFont font = gfx::uiFont(12);
  painter.setFont(font);
  const QRectF r = rect();
  const double valueW = gfx::digitTextWidth(font, value_);
  painter.setPen(Palette::secondary(a));
  // Keeps a gap of 8 before the value: in a row 160 wide, a value of 50 leaves the label 102.
  const QRectF labelBox = r.adjusted(0, 0, -valueW - 8, 0);
  painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(label_, Qt::ElideRight, labelBox.width()));
  painter.setPen(Palette::primary(a));
  gfx::drawDigitText(painter, r, Qt::AlignRight | Qt::AlignVCenter, value_);
}

}  // namespace pellavo
