/*
 * Draws a row of bars computed afresh for each paint from size, clock and state, so no shape is
 * stored between frames. The timer only asks for repaints; setActive(), showing and hiding all go
 * through updateTimer(), which runs it while the wave is both active and visible.
 */
#include "studio/widgets/WhisperWave.h"

#include "studio/widgets/StudioMotion.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace pellavo {
namespace {
constexpr int kBars = 36;
constexpr double kGap = 4, kMaxWidth = 380;
}

WhisperWave::WhisperWave(AdaptiveColor color, bool active, QWidget* parent)
    : QWidget(parent), color_(color), active_(active) {
  setAttribute(Qt::WA_TranslucentBackground);
  setMaximumWidth(static_cast<int>(kMaxWidth));
  tick_.setInterval(33);
  connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void WhisperWave::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  updateTimer();
  update();
}

std::vector<WhisperWave::Bar> WhisperWave::bars(double W, double H, double t, bool active) {
  std::vector<Bar> out;
  if (W <= (kBars - 1) * kGap) return out;
  // At the full 380 the 35 gaps take 140, leaving 240 / 36, about 6.7, for each bar.
  const double w = (W - (kBars - 1) * kGap) / kBars;
  const double step = w + kGap;
  out.reserve(kBars);
  for (int i = 0; i < kBars; ++i) {
    // The envelope is 0 at both ends and nearly 1 in the middle, so the outer bars stay at 0.18 of
    // the height and an opacity of 0.45.
    const double e = std::sin(std::numbers::pi * i / (kBars - 1));
    const double f = active ? 0.5 + 0.5 * std::sin(0.42 * i + 3.2 * t) * std::cos(0.17 * i + 1.3 * t) : 0.25;
    // A bar is never shorter than it is wide, which leaves room for its round ends. At rest in a
    // height of 44, the middle bars are about 17 high.
    const double h = std::max((e * 0.82 * f + 0.18) * H, w);
    out.push_back({QRectF(i * step, (H - h) / 2, w, h), w / 2, 0.45 + 0.55 * e});
  }
  return out;
}

void WhisperWave::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor color = color_.of(this);
  for (const Bar& bar : bars(std::min<double>(width(), kMaxWidth), height(), StudioMotion::clockSeconds(), active_)) {
    p.setBrush(withOpacity(color, bar.opacity));
    p.drawRoundedRect(bar.rect, bar.radius, bar.radius);
  }
}

void WhisperWave::showEvent(QShowEvent*) { updateTimer(); }
void WhisperWave::hideEvent(QHideEvent*) { updateTimer(); }

void WhisperWave::updateTimer() {
  if (active_ && isVisible()) tick_.start();
  else tick_.stop();
}

}  // namespace pellavo
