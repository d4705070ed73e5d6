/*
 * Paints the rounded well and lays the child MeterLEDs inside it, on top of the fill. The inset of
 * 4 on each side uses up the 8 points that widthFor adds: two columns make 35 wide, 27 for the
 * LEDs.
 */
#include "studio/mixer/LEDMeter.h"

#include "studio/mixer/MixerPaint.h"

#include <QPainter>

namespace pellavo {

LEDMeter::LEDMeter(std::function<float()> db, bool active, int columns, QWidget* parent)
    : QWidget(parent), leds_(new MeterLEDs(std::move(db), active, columns, this)) {
  setFixedWidth(widthFor(columns));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LEDMeter::resizeEvent(QResizeEvent*) { leds_->setGeometry(rect().adjusted(4, 4, -4, -4)); }

void LEDMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = rect();
  look::fillRounded(p, box, 5, Palette::slot.in(a));
  mixer::edge(p, box, 5, Palette::primary(a, 0.07));
}

}  // namespace pellavo
