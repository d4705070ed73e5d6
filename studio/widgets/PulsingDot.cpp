/*
 * Draws a solid dot and, while active, a halo behind it. The timer only asks for repaints; the
 * halo's phase comes from the shared clock, so late ticks do not shift it and active dots breathe
 * in step.
 */
#include "studio/widgets/PulsingDot.h"

#include "studio/widgets/StudioMotion.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kBreath = 1.35;  // seconds each way
}

PulsingDot::PulsingDot(AdaptiveColor color, double size, bool active, QWidget* parent)
    : QWidget(parent), color_(color), size_(size), active_(active) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  // Leaves room for the largest halo, whose diameter is 2 × 1.05 × 1.15 = 2.415 times the size.
  // For size 8 that is 19.32 inside a 21 pixel square.
  const int side = static_cast<int>(std::ceil(2.6 * size));
  setFixedSize(side, side);
  tick_.setInterval(33);
  connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void PulsingDot::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  updateTimer();
  update();
}

void PulsingDot::setColor(AdaptiveColor color) {
  color_ = color;
  update();
}

void PulsingDot::centerOn(QPointF center) {
  move(static_cast<int>(std::lround(center.x() - width() / 2.0)), static_cast<int>(std::lround(center.y() - height() / 2.0)));
}

std::pair<double, double> PulsingDot::haloAt(double seconds, bool reduceMotion) {
  if (reduceMotion) return {0.24, 1.0};
  // At 2.025 seconds the remainder over 2.7 is 2.025, which is 1.5 breaths and folds back to 0.5,
  // giving opacity 0.24 and scale 1.0. Reduced motion uses that same midpoint.
  double u = std::fmod(seconds, 2 * kBreath);
  // fmod keeps the sign of its first argument, so a negative time is moved into the cycle here.
  if (u < 0) u += 2 * kBreath;
  u /= kBreath;
  if (u > 1) u = 2 - u;  // auto-reversing
  const double e = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(u);
  return {0.1 + 0.28 * e, 0.85 + 0.3 * e};
}

// The constructor does not start the timer, so for a dot created active this is where it begins.
void PulsingDot::showEvent(QShowEvent*) { updateTimer(); }
void PulsingDot::hideEvent(QHideEvent*) { updateTimer(); }

void PulsingDot::updateTimer() {
  const bool run = active_ && isVisible() && !StudioAppearance::shared().reduceMotion();
  if (run && !tick_.isActive()) tick_.start();
  if (!run) tick_.stop();
}

void PulsingDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor color = color_.of(this);
  const QPointF c = QRectF(rect()).center();
  if (active_) {
    const auto [opacity, scale] = haloAt(StudioMotion::clockSeconds(), StudioAppearance::shared().reduceMotion());
    const double r = 1.05 * size_ * scale;
    p.setBrush(withOpacity(color, opacity));
    p.drawEllipse(c, r, r);
  }
  p.setBrush(color);
  p.drawEllipse(c, size_ / 2, size_ / 2);
}

}  // namespace pellavo
