#include "app/settings/SettingsControls.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo {

AttentionMark::AttentionMark(double size, QWidget* parent) : QWidget(parent) {
  const int side = static_cast<int>(std::ceil(size));
  setFixedSize(side, side);
  setAccessibleName(localized("Bir adım bekliyor"));
}

void AttentionMark::paintMark(QPainter& p, const QRectF& box) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The system yellow in both appearances, as the mark is meant to stand out.
  p.setBrush(QColor(0xFF, 0xCC, 0x00));
  const double d = std::min(box.width(), box.height());
  const QRectF circle(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
  p.drawEllipse(circle);
  p.setBrush(QColor(0, 0, 0, 217));
  const double w = d * 0.12;
  p.drawRoundedRect(QRectF(circle.center().x() - w / 2, circle.top() + d * 0.22, w, d * 0.36), w / 2, w / 2);
  p.drawEllipse(QPointF(circle.center().x(), circle.top() + d * 0.72), w * 0.62, w * 0.62);
  p.restore();
}

void AttentionMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintMark(p, rect());
}

void setSettingsControlSize(QWidget* control, ControlSize size) {
  const bool mini = size == ControlSize::mini;
  if (qobject_cast<SettingsSwitch*>(control)) {
    control->setFixedSize(mini ? QSize(26, 15) : QSize(28, 17));
    return;
  }
  control->setFont(gfx::uiFont(mini ? 9 : 11));
  control->setFixedHeight(mini ? 16 : 22);
}

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    // A value set before the switch shows needs no motion.
    if (!isVisible()) {
      knob_ = on ? 1 : 0;
      return;
    }
    animate(this, "knob", knob_, on ? 1.0 : 0.0, StudioMotion::quick, [this](const QVariant& v) {
      knob_ = v.toDouble();
      update();
    });
  });
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // On a light row a faint track left the off switch at 1.3:1, its white knob lost in it:
  // the track is grey enough for the pill and its knob to stand out at 3:1.
  const QColor off = Palette::primary(a, a == Appearance::light ? 0.5 : 0.16);
  const QColor on = Palette::success.in(a);
  QColor fill;
  fill.setRgbF(off.redF() + (on.redF() - off.redF()) * knob_, off.greenF() + (on.greenF() - off.greenF()) * knob_,
               off.blueF() + (on.blueF() - off.blueF()) * knob_, off.alphaF() + (on.alphaF() - off.alphaF()) * knob_);
  if (!isEnabled()) p.setOpacity(0.45);
  look::fillRounded(p, track, track.height() / 2, fill);
  const double d = track.height() - 3;
  const QRectF knob(track.left() + 1.5 + (track.width() - d - 3) * knob_, track.top() + 1.5, d, d);
  p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  p.setBrush(QColor(Qt::white));
  p.drawEllipse(knob);
}

ToneLabel::ToneLabel(const QString& text, double px, Tone tone, QWidget* parent) : QLabel(text, parent), tone_(tone) {
  setFont(gfx::uiFont(px));
  setTextFormat(Qt::PlainText);
}

void ToneLabel::setTone(Tone tone) {
  if (tone == tone_) return;
  tone_ = tone;
  update();
}

void ToneLabel::paintEvent(QPaintEvent* event) {
  const Appearance a = appearanceOf(this);
  const QColor want = tone_ == Tone::primary     ? Palette::primary(a)
                      : tone_ == Tone::secondary ? Palette::secondary(a)
                                                 : Palette::secondary(a);
  if (palette().color(QPalette::WindowText) != want) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, want);
    setPalette(pal);
  }
  QLabel::paintEvent(event);
}

}  // namespace pellavo
