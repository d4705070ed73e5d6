/*
 * Paints a rounded cell whose fill follows its hover and on states, either through a caller's
 * painter or as a widget that repaints only when a flag changes.
 */
#include "studio/sidepanel/PanelCellBackground.h"

#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QPainter>

namespace pellavo {

QColor panelCellFill(bool hover, bool on, Appearance a) {
  if (on) return Palette::ink.in(a);
  // `on` wins over hover. The factors passed are about 0.129 under the pointer and 0.071
  // otherwise.
  return Palette::primary(a, (hover ? 0.11 : 0.06) / 0.85);
}

void paintPanelCell(QPainter& p, const QRectF& box, bool hover, bool on, Appearance a) {
  // Keeps the render hint from leaking into the caller's painter.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, box, 9, panelCellFill(hover, on, a));
  p.restore();
}

PanelCellBackground::PanelCellBackground(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelCellBackground::setHover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  update();
}

void PanelCellBackground::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  update();
}

void PanelCellBackground::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintPanelCell(p, QRectF(rect()), hover_, on_, appearanceOf(this));
}

}  // namespace pellavo
