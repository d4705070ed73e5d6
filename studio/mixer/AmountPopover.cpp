/*
 * Builds a small panel with a title, a wrapping note and a slider between two captions. The panel
 * only arranges these and passes the callback on; the slider holds the value, maps the pointer to
 * 0 to 1 and paints itself. Dragging reports each new value, while setValue just repaints, so a
 * value set from outside does not call back.
 */
#include "studio/mixer/AmountPopover.h"

#include "studio/mixer/MixerPaint.h"
#include "studio/mixer/MixerText.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace pellavo {

AmountPopover::AmountPopover(const QString& title, const QString& note, const QString& low, const QString& high,
                             double value, std::function<void(double)> changed, QWidget* parent)
    : QWidget(parent) {
  setFixedWidth(250);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(9);
  auto primary = [](Appearance a) { return Palette::primary(a); };
  auto secondary = [](Appearance a) { return Palette::secondary(a); };
  column->addWidget(new MixerText(title, 13, gfx::UiWeight::semibold, primary, this));
  auto* noteText = new MixerText(note, 11.5, gfx::UiWeight::regular, secondary, this);
  noteText->setWrap(true);
  column->addWidget(noteText);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(new MixerText(low, 11, gfx::UiWeight::regular, secondary, this));
  slider_ = new AmountSlider(value, std::move(changed), this);
  row->addWidget(slider_, 1);
  row->addWidget(new MixerText(high, 11, gfx::UiWeight::regular, secondary, this));
  column->addLayout(row);
}

AmountSlider::AmountSlider(double value, std::function<void(double)> changed, QWidget* parent)
    : QWidget(parent), value_(value), changed_(std::move(changed)) {
  setFixedHeight(18);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The value is stored as given and limited only for drawing, so 1.4 shows as a full slider.
double AmountSlider::shown() const { return std::clamp(value_, 0.0, 1.0); }

void AmountSlider::setValue(double v) {
  value_ = v;
  update();
}

double AmountSlider::valueAt(double x) const {
  // The 7 at each end is half the knob, which keeps it inside the widget. At width 114 the span is
  // 100, so x 57 gives 0.5 and x 3 gives 0. The minimum of 1 avoids dividing by zero in a very
  // narrow widget.
  const double span = std::max(1.0, width() - 14.0);
  return std::clamp((x - 7) / span, 0.0, 1.0);
}

// A press is handled as a move, so a click jumps straight to that spot.
void AmountSlider::mousePressEvent(QMouseEvent* e) { mouseMoveEvent(e); }

void AmountSlider::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  value_ = valueAt(e->position().x());
  update();
  if (changed_) changed_(value_);
}

void AmountSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const double cy = height() / 2.0;
  const double span = std::max(1.0, width() - 14.0);
  const QRectF groove(7, cy - 2, span, 4);
  look::fillRounded(p, groove, 2, Palette::track.in(a));
  // The inverse of valueAt: 0.5 at width 114 lands on 57. Both must use the same margin and span,
  // or the knob drifts from the pointer.
  const double x = 7 + span * shown();
  look::fillRounded(p, QRectF(7, cy - 2, x - 7, 4), 2, Palette::ink.in(a));
  const QRectF knob(x - 7, cy - 7, 14, 14);
  look::fillRounded(p, knob.translated(0, 1), 7, Palette::capShadow.in(a));
  look::fillRounded(p, knob, 7, QColor(Qt::white));
  mixer::edge(p, knob, 7, QColor(0, 0, 0, 40), 0.5);
}

}  // namespace pellavo
