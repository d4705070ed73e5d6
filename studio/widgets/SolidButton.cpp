/*
 * Draws a filled, fixed-size button whose font, padding, height and corner radius all come from
 * one table. sizeHint and paintEvent read the same table entry, so the measured label and the
 * drawn one agree. Press and release only move opacity_ towards a target, and each step repaints
 * through drawnOpacity, which puts the disabled state first.
 */
#include "studio/widgets/SolidButton.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <QEvent>
#include <QFontMetricsF>

#include <cmath>

namespace pellavo {
namespace {

struct SizeClass {
  double font, padding, height, radius;
};

SizeClass classOf(ControlSize size) {
  switch (size) {
    case ControlSize::mini:
    case ControlSize::small: return {11.5, 10, 22, 6};
    case ControlSize::regular: return {13, 13, 27, 7.5};
    case ControlSize::large: return {13, 16, 28, 7.5};
    case ControlSize::extraLarge: return {13, 16, 36, 7.5};
  }
  return {13, 13, 27, 7.5};
}

}  // namespace

SolidButton::SolidButton(const QString& title, ControlSize size, QWidget* parent)
    : QAbstractButton(parent), size_(size) {
  setText(title);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Both directions share the key "opacity", so a release stops a running press and fades back
  // from the opacity reached so far. The connections copy this lambda because it is local to the
  // constructor.
  const auto pressTo = [this](double target) {
    animate(this, "opacity", opacity_, target, StudioMotion::quick, [this](const QVariant& v) {
      opacity_ = v.toDouble();
      update();
    });
  };
  connect(this, &QAbstractButton::pressed, this, [pressTo] { pressTo(0.78); });
  connect(this, &QAbstractButton::released, this, [pressTo] { pressTo(1.0); });
}

void SolidButton::setControlSize(ControlSize size) {
  size_ = size;
  // The size policy is fixed, so the layout must be told that the hint has changed.
  updateGeometry();
  update();
}

QSize SolidButton::sizeHint() const {
  const SizeClass c = classOf(size_);
  const double label = QFontMetricsF(gfx::uiFont(c.font, gfx::UiWeight::semibold)).horizontalAdvance(text());
  // Rounded up so the label keeps its room: 40.2 of text at regular size gives 40.2 + 26 = 66.2,
  // so 67 wide.
  return {static_cast<int>(std::ceil(label + 2 * c.padding)), static_cast<int>(c.height)};
}

void SolidButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

void SolidButton::paintEvent(QPaintEvent*) {
  const SizeClass c = classOf(size_);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(drawnOpacity());
  const Appearance a = appearanceOf(this);
  // The box keeps its class height and is centred: 28 in a widget 40 tall starts at 6.
  const QRectF box(0, (height() - c.height) / 2, width(), c.height);
  look::fillRounded(p, box, c.radius, Palette::ink.in(a));
  p.setPen(Palette::inkInverse.in(a));
  const QFont font = gfx::uiFont(c.font, gfx::UiWeight::semibold);
  p.setFont(font);
  // The extra point keeps rounding from eliding a label that just fits.
  p.drawText(box.adjusted(c.padding, 0, -c.padding, 0), Qt::AlignCenter | Qt::TextSingleLine,
             QFontMetricsF(font).elidedText(text(), Qt::ElideRight, box.width() - 2 * c.padding + 1));
}

}  // namespace pellavo
