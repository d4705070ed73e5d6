/*
 * Paints a small symbol button by hand: the enter and leave handlers flip one hover flag and ask
 * for a repaint, and the paint handler turns that flag into a faint rounded ground and a stronger
 * symbol colour.
 */
#include "onair/moments/views/RowTool.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/Palette.h"

#include <QPainter>

namespace pellavo {

RowTool::RowTool(QString symbol, const QString& help, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
  setFixedSize(24, 24);
  setToolTip(help);
  setAccessibleName(help);
  setCursor(Qt::PointingHandCursor);
  // The lambda owns the action, so it lives as long as the connection. An empty function is
  // allowed: the click then does nothing.
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

void RowTool::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void RowTool::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void RowTool::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  if (hover_) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.08 / 0.85));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  // The symbol's box is centred by halving what is left over: a side of 14 would start at (24 −
  // 14) / 2 = 5.
  const double side = gfx::symbolBoxForText(10);
  gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), symbol_,
                  hover_ ? Palette::primary(a) : Palette::secondary(a), gfx::UiWeight::semibold);
}

}  // namespace pellavo
