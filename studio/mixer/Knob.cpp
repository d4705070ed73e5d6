/*
 * Keeps a value and a separately drawn position, and paints the arc and pointer from the latter.
 * Pointer events become offsets from the press, which dragTo turns into a value measured from
 * start_. Drags and resets report through changed_; setValue and glideTo do not. Direct changes
 * stop the running "knob" motion first, because its next step would overwrite drawn_.
 */
#include "studio/mixer/Knob.h"

#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/mixer/MixerMath.h"
#include "studio/mixer/MixerPaint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {

Knob::Knob(double value, std::optional<double> center, double reset, double size,
           std::function<void(double)> changed, QWidget* parent)
    : QWidget(parent), value_(value), center_(center), reset_(reset), size_(size), changed_(std::move(changed)),
      drawn_(value) {
  setFixedSize(int(size), int(size));
}

void Knob::setValue(double value) {
  if (value == value_) return;  // also while the face glides to it
  stopMotion(this, "knob");
  value_ = value;
  drawn_ = value;
  update();
}

void Knob::glideTo(double value) {
  // Leaving from the drawn position, not value_, avoids a jump when another glide is still under
  // way.
  const double from = drawn_;
  value_ = value;
  animate(this, "knob", from, value, StudioMotion::snappy, [this](const QVariant& v) {
    drawn_ = v.toDouble();
    update();
  });
}

// With a centre of 0.5 and a face at 0.3 this gives 0.3…0.5; without a centre it gives 0…0.3. The
// clamp keeps the arc on the scale if the drawn value leaves 0…1.
std::pair<double, double> Knob::arc() const {
  const double v = std::clamp(drawn_, 0.0, 1.0);
  const double b = center_.value_or(0.0);
  return {std::min(b, v), std::max(b, v)};
}

void Knob::dragTo(double dx, double dy) {
  // Taken at the first step and held until dragEnd, since dx and dy are totals from the press;
  // measuring from the current value would add the same movement again.
  if (!start_) start_ = std::clamp(value_, 0.0, 1.0);
  const double v = mixer::knobDragValue(*start_, dx, dy, center_);
  stopMotion(this, "knob");
  value_ = v;
  drawn_ = v;
  update();
  if (changed_) changed_(v);
}

void Knob::dragEnd() { start_.reset(); }

void Knob::resetValue() {
  // value_ already equals reset_ when the callback runs, so a setValue(reset_) made from it
  // returns early and the glide goes on.
  glideTo(reset_);
  if (changed_) changed_(reset_);
}

namespace {
bool insideCircle(const QWidget* w, const QPointF& at) {
  const QPointF c = QRectF(w->rect()).center();
  return std::hypot(at.x() - c.x(), at.y() - c.y()) <= w->width() / 2.0;
}
}  // namespace

void Knob::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !insideCircle(this, e->position())) {
    // Presses in the corners outside the circle are passed on to the parent widget.
    e->ignore();
    return;
  }
  press_ = e->position();
  moved_ = false;
}

void Knob::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPointF d = e->position() - press_;
  // Once moved_ is set, coming back to within a point of the press still counts as dragging.
  if (!moved_ && std::hypot(d.x(), d.y()) < 1) return;  // a drag begins after one point
  moved_ = true;
  dragTo(d.x(), d.y());
}

void Knob::mouseReleaseEvent(QMouseEvent*) {
  moved_ = false;
  dragEnd();
}

void Knob::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && insideCircle(this, e->position())) resetValue();
}

void Knob::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = QRectF(0, 0, size_, size_);
  // The inset is half the 3-point pen, which keeps the stroke inside the box.
  const QRectF ring = box.adjusted(1.5, 1.5, -1.5, -1.5);
  // Qt's angles run counter-clockwise from three o'clock; position 0 sits at 225°.
  auto arcPath = [&](double from, double to) {
    QPainterPath path;
    // Position 0.5 gives 225 - 135 = 90°, the top; the negative sweep runs clockwise.
    path.arcMoveTo(ring, 225 - 270 * from);
    path.arcTo(ring, 225 - 270 * from, -270 * (to - from));
    return path;
  };
  QPen pen(Palette::primary(a, 0.12 / 0.85), 3, Qt::SolidLine, Qt::RoundCap);
  p.strokePath(arcPath(0, 1), pen);
  const auto [from, to] = arc();
  if (to > from) {
    pen.setColor(Palette::ink.in(a));
    p.strokePath(arcPath(from, to), pen);
  }
  const QRectF face = box.adjusted(6, 6, -6, -6);
  for (int i = 3; i >= 1; --i)
    look::fillRounded(p, face.translated(0, 2).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5),
                      face.width() / 2 + i, withOpacity(Palette::capShadow.in(a), 0.2));
  look::fillRounded(p, face, face.width() / 2, mixer::raisedFill(face, a));
  mixer::edge(p, face, face.width() / 2, Palette::primary(a, 0.18 / 0.85));
  p.save();
  p.translate(box.center());
  p.rotate(mixer::knobPointerDegrees(drawn_));
  const double h = 0.17 * size_;
  // At size 50 the pointer's middle is 12 points above the centre and it is 8.5 long, so it spans
  // 7.75 to 16.25 within a face of radius 19.
  const double up = 0.36 * size_ - 6;
  look::fillRounded(p, QRectF(-1, -up - h / 2, 2, h), 1, Palette::capLine.in(a));
  p.restore();
}

}  // namespace pellavo
