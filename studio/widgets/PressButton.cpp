/*
 * Keeps two animated amounts, press and hover, and paints the subclass's label according to the
 * first. The pressed and released signals and the enter and leave events only set targets; each
 * animation step stores its value and asks for a repaint.
 */
#include "studio/widgets/PressButton.h"

#include "studio/widgets/StudioMotion.h"

#include <QImage>
#include <QPainter>

namespace pellavo {

PressButton::PressButton(double pressScale, QWidget* parent) : QAbstractButton(parent), scale_(pressScale) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QAbstractButton::pressed, this, [this] { setPressTarget(true); });
  connect(this, &QAbstractButton::released, this, [this] { setPressTarget(false); });
}

void PressButton::setPressTarget(bool down) {
  // Starting from the current press_ lets a release in mid-press turn back from where the label
  // stands, without a jump.
  animate(this, "press", press_, down ? 1.0 : 0.0, StudioMotion::press, [this](const QVariant& v) {
    press_ = v.toDouble();
    update();
  });
}

void PressButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRectF box = rect();
  // Also covers values below zero, which a spring can reach as it settles; the label is then drawn
  // plainly, without a layer.
  if (press_ <= 0.0005) {
    paintLabel(painter, box);
    return;
  }
  // Darkening must touch the label only, so it is drawn into its own layer.
  const double dpr = devicePixelRatioF();
  // Allocated in device pixels but painted in logical ones: a 100 by 30 button at ratio 2 gets a
  // 200 by 60 image and stays sharp.
  QImage layer((size() * dpr), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // With scale_ 0.9 and press_ 0.5 this gives 0.95. The translations around it keep the centre
    // fixed.
    const double s = 1 + (scale_ - 1) * press_;
    p.translate(box.center());
    p.scale(s, s);
    p.translate(-box.center());
    paintLabel(p, box);
    // SourceAtop keeps the layer's alpha, so transparent pixels around the label stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(box, QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(0.04 * press_, 0.0, 1.0))));
  }
  painter.drawImage(box, layer);
}

void PressButton::setHover(bool hover) {
  hover_ = hover;
  update();
  animate(this, "hover", hoverAmount_, hover ? 1.0 : 0.0, StudioMotion::quick, [this](const QVariant& v) {
    hoverAmount_ = v.toDouble();
    update();
  });
}

void PressButton::enterEvent(QEnterEvent* event) {
  setHover(true);
  QAbstractButton::enterEvent(event);
}

void PressButton::leaveEvent(QEvent* event) {
  setHover(false);
  QAbstractButton::leaveEvent(event);
}

bool PressButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace pellavo
