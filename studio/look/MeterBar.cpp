/*
 * Shows a level in decibels as a filling capsule. sample() polls the callback and turns the level
 * into a share of the width, and paintEvent() draws it. The share last accepted is kept apart from
 * the share being drawn, so the fill can glide from one to the other. The bar is joined to the
 * shared clock for exactly its own lifetime.
 */
#include "studio/look/MeterBar.h"

#include "studio/look/LookPainting.h"
#include "studio/look/StudioMotion.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {

MeterBar::MeterBar(std::function<float()> db, MeterBarLook look, QWidget* parent)
    : QWidget(parent), db_(std::move(db)), look_(std::move(look)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  MeterClock::shared().join(this, this);
}

MeterBar::~MeterBar() { MeterClock::shared().leave(this); }

double MeterBar::fraction(double db, double floor) {
  // The scale runs from a negative floor up to 0 dB: with a floor of -60, a level of -15 gives 45
  // / 60 = 0.75. Levels beyond either end are clamped.
  if (floor >= 0 || std::isnan(db)) return 0;
  return std::clamp((db - floor) / -floor, 0.0, 1.0);
}

void MeterBar::sample() {
  if (!db_) return;
  const double db = db_();
  const bool hot = !look_.gradient && look_.hotAbove && db > *look_.hotAbove;
  const double f = fraction(db, look_.floor);
  const bool hotChanged = hot != hot_;
  hot_ = hot;
  // Compared with the last accepted share, not the last sample, so a slow drift still adds up
  // until it passes the threshold.
  if (std::abs(f - fraction_) <= 0.002) {
    if (hotChanged) update();
    return;
  }
  // Starting from what is on screen keeps a new level from making the bar jump in mid-animation.
  const double from = drawn_;
  fraction_ = f;
  if (look_.animation > 0 && !StudioMotion::instant() && isVisible()) {
    animate(this, "fill", from, f, Motion{Motion::Kind::easeOut, 0, 0, look_.animation},
            [this](const QVariant& v) {
              drawn_ = v.toDouble();
              update();
            });
  } else {
    drawn_ = f;
    update();
  }
}

void MeterBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, look::capsuleRadius(box), Palette::primary(a, look_.track / 0.85));
  double width = drawn_ * box.width();
  // A faint but present signal still gets a visible stub, though not one wider than the bar.
  if (fraction_ > look_.signal) width = std::max(width, std::min(look_.minFill, box.width()));
  if (width <= 0) return;
  const QRectF fill(box.left(), box.top(), width, box.height());
  if (look_.gradient) {
    QLinearGradient g(box.topLeft(), box.topRight());
    g.setColorAt(0, look_.color);
    g.setColorAt(0.8, Palette::warning.in(a));
    g.setColorAt(1, look_.hotColor);
    look::fillRounded(p, fill, look::capsuleRadius(fill), g);
  } else {
    look::fillRounded(p, fill, look::capsuleRadius(fill), hot_ ? look_.hotColor : look_.color);
  }
}

}  // namespace pellavo
