/*
 * Draws a checkable row of title and sliding switch in which one number, knob_, both places the
 * knob and blends the track colour. Toggling the button takes knob_ to 0 or 1, at once while the
 * row is hidden and through the motion while it is visible, and asks for a repaint at each change.
 * Painting and hit testing both take their geometry from switchRect(), so the clickable area
 * follows the drawn switch.
 */
#include "studio/widgets/SwitchRow.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {

// The mini switch.
constexpr double kSwitchWidth = 26;
constexpr double kSwitchHeight = 15;

// Shared by sizeHint() and paintEvent(), so the text is measured in the font it is drawn in.
QFont titleFont() { return gfx::uiFont(12); }

}  // namespace

SwitchRow::SwitchRow(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setCheckable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    // A switch nobody sees yet starts in its place; only a visible one slides.
    if (!isVisible()) {
      knob_ = on ? 1.0 : 0.0;
      update();
      return;
    }
    animate(this, "knob", knob_, on ? 1.0 : 0.0, StudioMotion::quick, [this](const QVariant& v) {
      knob_ = v.toDouble();
      update();
    });
  });
}

QSize SwitchRow::sizeHint() const {
  const QFontMetricsF metrics(titleFont());
  // The hint leaves 10 between title and switch while painting keeps only 8 clear, so at this
  // width the title has 2 to spare and is not elided.
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 10 + kSwitchWidth)),
               static_cast<int>(std::ceil(std::max(metrics.height(), kSwitchHeight + 2))));
}

QRectF SwitchRow::switchRect() const {
  return QRectF(width() - kSwitchWidth, (height() - kSwitchHeight) / 2, kSwitchWidth, kSwitchHeight);
}

// Two extra pixels on each side make the 26 by 15 switch a 30 by 19 target.
bool SwitchRow::hitButton(const QPoint& pos) const { return switchRect().adjusted(-2, -2, 2, 2).contains(pos); }

void SwitchRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF sw = switchRect();
  p.setFont(titleFont());
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(0, 0, sw.left() - 8, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, sw.left() - 8));
  const QColor offTrack = Palette::primary(a, 0.14);
  const QColor onTrack = Palette::success.in(a);
  QColor trackColor;
  trackColor.setRgbF(offTrack.redF() + (onTrack.redF() - offTrack.redF()) * knob_,
                     offTrack.greenF() + (onTrack.greenF() - offTrack.greenF()) * knob_,
                     offTrack.blueF() + (onTrack.blueF() - offTrack.blueF()) * knob_,
                     offTrack.alphaF() + (onTrack.alphaF() - offTrack.alphaF()) * knob_);
  look::fillRounded(p, sw, sw.height() / 2, isEnabled() ? trackColor : withOpacity(trackColor, 0.5));
  // The knob is 15 - 3 = 12 across and travels 26 - 12 - 3 = 11, so its left edge runs from 1.5 to
  // 12.5 and the same 1.5 margin remains at either end.
  const double d = sw.height() - 3;
  const QRectF knob(sw.left() + 1.5 + (sw.width() - d - 3) * knob_, sw.top() + 1.5, d, d);
  p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  p.setBrush(QColor(Qt::white));
  p.drawEllipse(knob);
}

}  // namespace pellavo
