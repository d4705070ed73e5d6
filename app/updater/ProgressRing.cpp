/*
 * Draws a fraction as a ring, with an animation that feeds intermediate values into the one number
 * the widget paints.
 */
#include "app/updater/ProgressRing.h"

#include "studio/widgets/Palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo::updater {

ProgressRing::ProgressRing(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
  motion_.setDuration(150);
  motion_.setEasingCurve(QEasingCurve::Linear);
  connect(&motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    update();
  });
}

void ProgressRing::setFraction(double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  motion_.stop();
  // A hidden ring jumps straight to the value, so it does not open in mid-motion.
  if (!isVisible()) {
    shown_ = fraction;
    update();
    return;
  }
  // Starting from what is shown keeps a retarget smooth: stopped at 0.3 on the way to 0.5, it goes
  // on from 0.3.
  motion_.setStartValue(shown_);
  motion_.setEndValue(fraction);
  motion_.start();
}

void ProgressRing::paint(QPainter& p, const QRectF& box, double fraction, const QColor& color) {
  const double line = 1.6;
  // The pen straddles the circle, so an 11-pixel box gets a 9.4 diameter and the stroke stays
  // inside.
  const double side = std::min(box.width(), box.height()) - line;
  const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(withOpacity(color, 0.18), line, Qt::SolidLine, Qt::FlatCap));
  p.drawEllipse(circle);
  p.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
  const double span = std::clamp(fraction, 0.02, 1.0) * 360.0;
  // Qt counts angles counter-clockwise from three o'clock: start at twelve, run clockwise.
  p.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(span * 16)));
  p.restore();
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QRectF(rect()), shown_, Palette::primary(appearanceOf(this)));
}

}  // namespace pellavo::updater
