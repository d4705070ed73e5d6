/*
 * Repaints a turning arc about thirty times a second while the widget is shown. The timer only
 * asks for a repaint; the angle comes from the shared clock, so a late tick skips ahead instead of
 * slowing the turn. paintRing keeps no state, so it can draw into any painter for a given time.
 */
#include "studio/widgets/SpinRing.h"

#include "studio/widgets/StudioMotion.h"

#include <QPainter>

#include <cmath>

namespace pellavo {

SpinRing::SpinRing(AdaptiveColor color, QWidget* parent) : QWidget(parent), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
  tick_.setInterval(33);
  connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double SpinRing::rotationDegrees(double seconds) {
  double whole = 0;
  // 12.25 seconds gives 90 degrees, and -0.25 gives -90.
  return std::modf(seconds, &whole) * 360.0;
}

void SpinRing::paintRing(QPainter& p, const QRectF& box, const QColor& color, double seconds) {
  // Uses the largest centred square: a 16 by 16 box gets a circle 14 wide, whose 2-wide stroke
  // touches the edges.
  const double side = std::min(box.width(), box.height());
  const double lineWidth = 2;
  // The stroke straddles the circle that fits the box.
  const QRectF circle(box.center().x() - side / 2 + lineWidth / 2, box.center().y() - side / 2 + lineWidth / 2,
                      side - lineWidth, side - lineWidth);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  QPen track(withOpacity(color, 0.2), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  track.setMiterLimit(10);
  p.setPen(track);
  p.drawEllipse(circle);
  p.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap));
  // Qt measures angles counter-clockwise from three o'clock in 1/16 degrees:
  // the arc starts at the rightmost point and runs 108° clockwise, then turns.
  const double start = -rotationDegrees(seconds);
  // Negative values run clockwise: at 90 degrees the start is -1440 and the span -1728.
  p.drawArc(circle, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(-0.3 * 360 * 16)));
  p.restore();
}

void SpinRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintRing(p, rect(), color_.of(this), StudioMotion::clockSeconds());
}

void SpinRing::showEvent(QShowEvent*) { tick_.start(); }
void SpinRing::hideEvent(QHideEvent*) { tick_.stop(); }

}  // namespace pellavo
