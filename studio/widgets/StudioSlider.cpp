/*
 * Draws a labelled slider and turns mouse positions into values. Geometry is worked out afresh
 * from the value, range and width, so painting and hit testing use the same rectangles. Mouse
 * input and the double-click reset go through edit, which emits valueEdited; setValue only stores
 * and repaints, so an owner can write a value back without a signal. Hover and dragging together
 * choose the knob's size, which is animated on its own key.
 */
#include "studio/widgets/StudioSlider.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

constexpr double kTrackHeight = 16;
constexpr double kGroove = 5;
constexpr double kSpacing = 5;

QFont labelFont() { return gfx::uiFont(11.5, gfx::UiWeight::medium); }
QFont valueFont() { return gfx::uiFont(11, gfx::UiWeight::semibold); }

}  // namespace

StudioSlider::StudioSlider(const QString& label, double lower, double upper, QWidget* parent)
    : QWidget(parent), label_(label), lower_(lower), upper_(upper), value_(lower), tint_(Palette::on()) {
  // Without tracking, moves arrive only while a button is held, and hover would go unnoticed.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StudioSlider::setValue(double value) {
  // Stored as given: a value outside the range is limited only when drawn, through fraction.
  value_ = value;
  update();
}

void StudioSlider::setValueText(const QString& text) {
  valueText_ = text;
  update();
}

void StudioSlider::setOrigin(std::optional<double> origin) {
  origin_ = origin;
  update();
}

void StudioSlider::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void StudioSlider::setRange(double lower, double upper) {
  lower_ = lower;
  upper_ = upper;
  update();
}

// The floor keeps divisions by the span valid when both ends are equal.
double StudioSlider::span() const { return std::max(upper_ - lower_, 0.0001); }

double StudioSlider::fraction() const { return std::clamp((value_ - lower_) / span(), 0.0, 1.0); }

double StudioSlider::headerHeight() const {
  // Label and value share one row, so the taller font sets its height.
  return std::ceil(std::max(QFontMetricsF(labelFont()).height(), QFontMetricsF(valueFont()).height()));
}

QRectF StudioSlider::trackRect() const {
  return QRectF(0, headerHeight() + kSpacing, width(), kTrackHeight);
}

QRectF StudioSlider::fillRect() const {
  const QRectF track = trackRect();
  const double w = std::max(track.width(), 1.0);
  const double f = fraction();
  double left = 0;
  // Without an origin the fill is never shorter than the groove is thick, so its rounded end stays
  // whole at the lower bound.
  double width = std::max(f * w, kGroove);
  // With an origin the fill spans from it to the value, on either side. For a range of -1 to 1,
  // origin 0, value 0.5 and width 200, the fractions are 0.75 and 0.5, so it starts at 100 and is
  // 50 wide. At the origin itself the width is 0 and paintEvent skips it.
  if (origin_) {
    const double o = std::clamp((*origin_ - lower_) / span(), 0.0, 1.0);
    left = std::min(f, o) * w;
    width = std::abs(f - o) * w;
  }
  return QRectF(track.left() + left, track.center().y() - kGroove / 2, width, kGroove);
}

QRectF StudioSlider::knobRect() const {
  const QRectF track = trackRect();
  const double w = std::max(track.width(), 1.0);
  const double k = knob_;
  // Clamped at the left first, so on a track narrower than the knob it overhangs on the left.
  const double left = std::min(std::max(fraction() * w - k / 2, 0.0), w - k);
  return QRectF(track.left() + left, track.center().y() - k / 2, k, k);
}

QSize StudioSlider::sizeHint() const {
  return QSize(200, static_cast<int>(headerHeight() + kSpacing + kTrackHeight));
}

QSize StudioSlider::minimumSizeHint() const { return QSize(40, sizeHint().height()); }

void StudioSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF header(0, 0, width(), headerHeight());
  p.setFont(labelFont());
  p.setPen(Palette::secondary(a));
  p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
  p.setFont(valueFont());
  p.setPen(dragging_ ? Palette::primary(a) : Palette::secondary(a));
  gfx::drawDigitText(p, header, Qt::AlignRight | Qt::AlignVCenter, valueText_);

  const QRectF track = trackRect();
  const QRectF groove(track.left(), track.center().y() - kGroove / 2, track.width(), kGroove);
  look::fillRounded(p, groove, kGroove / 2, Palette::primary(a, 0.09));
  const QRectF fill = fillRect();
  if (fill.width() > 0) {
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    gradient.setColorAt(0, withOpacity(tint_, 0.85));
    gradient.setColorAt(1, tint_);
    look::fillRounded(p, fill, kGroove / 2, gradient);
  }
  const QRectF knob = knobRect();
  // Shadow: black at 0.45, radius 3, one down; a few widening rings stand in for the blur.
  p.setPen(Qt::NoPen);
  // Widest first, with alphas 13, 19 and 38. The rings overlap, so the shadow darkens towards the
  // knob.
  for (int i = 3; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, qRound(255 * 0.45 / 3 / i)));
    p.drawEllipse(knob.translated(0, 1).adjusted(-i, -i, i, i));
  }
  p.setBrush(QColor(Qt::white));
  p.drawEllipse(knob);
}

void StudioSlider::edit(double value) {
  value_ = value;
  update();
  emit valueEdited(value);
}

void StudioSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !trackRect().contains(event->position())) return;
  setDragging(true);
  // Handling the press as a move makes the value jump to the pointer at once.
  mouseMoveEvent(event);
}

void StudioSlider::mouseMoveEvent(QMouseEvent* event) {
  // Hover may end while a drag goes on outside the track; dragging_ then keeps the knob large.
  setHover(trackRect().contains(event->position()));
  if (!dragging_) return;
  const double w = std::max(trackRect().width(), 1.0);
  // The track starts at x 0, so the position needs no offset: x 50 of 200 in a range of 0 to 10
  // gives 2.5. Past either end the value stops at the bound.
  edit(lower_ + span() * std::clamp(event->position().x() / w, 0.0, 1.0));
}

void StudioSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) setDragging(false);
}

void StudioSlider::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !trackRect().contains(event->position())) return;
  // Without a default the second press is an ordinary click: quick clicks still jump.
  if (!default_) return mousePressEvent(event);
  // The first press has already moved the value to the pointer, so the run starts there. Each step
  // goes through edit, so listeners follow the whole way to the default.
  animate(this, "value", value_, *default_, StudioMotion::snappy, [this](const QVariant& v) { edit(v.toDouble()); });
}

void StudioSlider::leaveEvent(QEvent*) { setHover(false); }

void StudioSlider::setHover(bool hover) {
  // Moves come in a stream; without this test each would restart the knob's animation.
  if (hover == hover_) return;
  hover_ = hover;
  animateKnob();
}

void StudioSlider::setDragging(bool dragging) {
  dragging_ = dragging;
  animateKnob();
}

void StudioSlider::animateKnob() {
  // Starting from the current knob_ lets a change of mind midway continue without a jump.
  const double target = hover_ || dragging_ ? 13 : 10;
  animate(this, "knob", knob_, target, StudioMotion::quick, [this](const QVariant& v) {
    knob_ = v.toDouble();
    update();
  });
  update();
}

StudioSlider* inkSlider(const QString& label, double lower, double upper, QWidget* parent) {
  auto* slider = new StudioSlider(label, lower, upper, parent);
  // This resolves the colour for now only; the connection below sets it again on each appearance
  // change, replacing any tint set in between. The slider is the connection's context, so it ends
  // with the slider.
  slider->setTint(Palette::ink.of(slider));
  // The ink is white in the dark appearance and near black in the light one.
  QObject::connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, slider,
                   [slider](Appearance a) { slider->setTint(Palette::ink.in(a)); });
  return slider;
}

}  // namespace pellavo
