/*
 * Draws a level as a bar whose fill jumps or glides to each new reading. A clock tick, a new level
 * function or a new look leads to sample, which turns decibels into a fraction and decides whether
 * a repaint is worth it. The accepted level and the drawn one are kept apart, so that a glide can
 * lag behind its target.
 */
#include "studio/widgets/MeterBar.h"

#include "studio/widgets/LookPainting.h"
#include "studio/widgets/StudioMotion.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
constexpr qint64 kFrameMs = 1000 / 30;  // the glide draws at most 30 frames a second
}

MeterBar::MeterBar(std::function<float()> db, MeterBarLook look, QWidget* parent)
    : QWidget(parent), db_(std::move(db)), look_(std::move(look)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  MeterClock::shared().join(this, this);
}

// Leaves the clock it joined at construction, so no tick reaches a destroyed bar.
MeterBar::~MeterBar() { MeterClock::shared().leave(this); }

double MeterBar::fraction(double db, double floor) {
  // A floor of 0 or more would divide by zero or flip the scale, so it reads as empty. With a
  // floor of -60, a level of -45 gives 15 / 60 = 0.25.
  if (!std::isfinite(db) || !std::isfinite(floor) || floor >= 0) return 0;
  return std::clamp((db - floor) / -floor, 0.0, 1.0);
}

bool MeterBar::isHot(double db, const MeterBarLook& look) {
  return !look.gradient && look.hotAbove && std::isfinite(db) && db > *look.hotAbove;
}

QColor MeterBar::hotColorNow() const {
  return look_.adaptiveHot ? look_.adaptiveHot->in(appearanceOf(this)) : look_.hotColor;
}

double MeterBar::drawnWidth() const {
  double width = drawn_ * this->width();
  // The minimum is judged by the accepted level, not the drawn one, so it applies from the start
  // of a glide; it never exceeds the bar's width.
  if (fraction_ > look_.signal) width = std::max(width, std::min(look_.minFill, double(this->width())));
  return width;
}

void MeterBar::setDb(std::function<float()> db) {
  db_ = std::move(db);
  sample();
}

void MeterBar::setLook(const MeterBarLook& look) {
  look_ = look;
  // Asked for here because sample may return without a repaint when the level hasn't moved.
  repaintBar();
  sample();
}

void MeterBar::repaintBar() {
  ++repaintsAsked_;
  update();
}

void MeterBar::sample() {
  if (!db_) return;
  const double db = db_();
  const bool hot = isHot(db, look_);
  const double f = fraction(db, look_.floor);
  const bool hotChanged = hot != hot_;
  hot_ = hot;
  // A move of the fill's edge by less than a quarter of a screen pixel leaves
  // the picture as it was: not worth a repaint (nor its parent's behind it).
  const double edge = 0.25 / std::max(1.0, width() * devicePixelRatioF());
  // The stored fraction is left alone on this path, so slow drift adds up against the last
  // accepted level until it counts. At 50 screen pixels the threshold is 0.005; at 200 the 0.002
  // minimum applies.
  if (std::abs(f - fraction_) <= std::max(0.002, edge)) {
    if (hotChanged) repaintBar();
    return;
  }
  fraction_ = f;
  if (look_.animation > 0 && !StudioMotion::instant() && isVisible()) {
    // Glide from where the fill is drawn now; a new level replaces the running glide.
    if (!glide_) {
      glide_ = new QVariantAnimation(this);
      glide_->setEasingCurve(QEasingCurve::Linear);
      connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        drawn_ = v.toDouble();
        const bool last = glide_ && glide_->currentTime() >= glide_->duration();
        // Every step updates the drawn level, but repaints are spaced by the frame time; the last
        // step is exempt so the bar ends on its target.
        if (last || !frame_.isValid() || frame_.elapsed() >= kFrameMs) {
          frame_.restart();
          repaintBar();
        }
      });
      connect(glide_, &QVariantAnimation::finished, this, [this] { repaintBar(); });
    }
    glide_->stop();
    glide_->setDuration(std::max(1, int(std::lround(look_.animation * 1000))));
    glide_->setStartValue(drawn_);
    glide_->setEndValue(f);
    glide_->start();
  } else {
    // A glide still running would overwrite the level set next.
    if (glide_) glide_->stop();
    drawn_ = f;
    repaintBar();
  }
}

void MeterBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, look::capsuleRadius(box), Palette::primary(a, look_.track / 0.85));
  const double width = drawnWidth();
  if (width <= 0) return;
  const QRectF fill(box.left(), box.top(), width, box.height());
  if (look_.gradient) {
    // Three even stops across the whole bar: the colour, the colour, the hot colour.
    QLinearGradient g(box.topLeft(), box.topRight());
    // The gradient spans the whole bar, not the fill, so a fill below half shows no hot colour.
    g.setColorAt(0, look_.color);
    g.setColorAt(0.5, look_.color);
    g.setColorAt(1, hotColorNow());
    look::fillRounded(p, fill, look::capsuleRadius(fill), g);
  } else {
    look::fillRounded(p, fill, look::capsuleRadius(fill), hot_ ? hotColorNow() : look_.color);
  }
}

}  // namespace pellavo
