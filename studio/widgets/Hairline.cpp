/*
 * Fills a widget fixed at one pixel high with the palette's hairline colour, looked up at each
 * paint.
 */
#include "studio/widgets/Hairline.h"

#include "studio/widgets/Palette.h"

#include <QPainter>

namespace pellavo {

Hairline::Hairline(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Hairline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::hairline.of(this));
}

}  // namespace pellavo
