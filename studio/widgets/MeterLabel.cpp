#include "studio/widgets/MeterLabel.h"

#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"

#include <QPainter>

namespace pellavo {

MeterLabel::MeterLabel(std::function<QString()> text, double px, gfx::UiWeight weight, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), px_(px), weight_(weight) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  MeterClock::shared().join(this, this);
}

MeterLabel::~MeterLabel() { MeterClock::shared().leave(this); }

void MeterLabel::showEvent(QShowEvent*) { meterTick(); }

void MeterLabel::setText(std::function<QString()> text) {
  text_ = std::move(text);
  meterTick();
}

void MeterLabel::setTextSize(double px, gfx::UiWeight weight) {
  px_ = px;
  weight_ = weight;
}

void MeterLabel::meterTick() {
  const QString t = text_ ? text_() : QString();
  if (t == shown_) return;
  shown_ = t;
  ++repaintsAsked_;
  update();
}

void MeterLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(gfx::uiFont(px_, weight_));
  p.setPen(secondaryTone(this));
  gfx::drawDigitText(p, QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, shown_);
}

}  // namespace pellavo
