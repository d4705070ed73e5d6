#include "studio/widgets/PanelGear.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

namespace pellavo {

PanelGear::PanelGear(const QString& help, QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(20, 20);
  setToolTip(help);
  setAccessibleName(help);
  setAttribute(Qt::WA_Hover);
}

void PanelGear::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  if (hover_) look::fillRounded(p, rect(), 5, Palette::primary(a, 0.08));
  const double side = gfx::symbolBoxForText(9.5);
  gfx::drawSymbol(p, QRectF(10 - side / 2, 10 - side / 2, side, side), gfx::symbol("slider.horizontal.3"),
                  hover_ ? Palette::primary(a) : Palette::secondary(a), gfx::UiWeight::semibold);
}

void PanelGear::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PanelGear::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace pellavo
