/*
 * Draws a key that crossfades between a raised look and its own colour. One number from 0 to 1,
 * moved by the on/off switch, drives the fill, the outline and the content colour together, so the
 * three stay in step at any point of the turn. Painting measures the title afresh and fits symbol
 * and title as one centred group.
 */
#include "studio/mixer/PadButton.h"

#include "platform/gfx/Symbols.h"
#include "studio/mixer/MixerPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pellavo {

PadButton::PadButton(QString title, QString symbol, QColor colour, bool darkText, QWidget* parent)
    : PressButton(0.96, parent), title_(std::move(title)), symbol_(std::move(symbol)), colour_(colour),
      darkText_(darkText) {
  setFixedHeight(26);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PadButton::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  if (!isVisible()) {  // a pad being built stands as it is
    onAmount_ = on ? 1 : 0;
    return update();
  }
  // Starts from the current amount, so a pad switched back at 0.4 returns from 0.4 without a jump.
  animate(this, "on", onAmount_, on ? 1.0 : 0.0, motion_, [this](const QVariant& v) {
    onAmount_ = v.toDouble();
    update();
  });
}

void PadButton::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  update();
}

QColor PadButton::contentColour(Appearance a) const {
  const QColor on = darkText_ ? QColor(Qt::black) : QColor(Qt::white);
  const QColor off = Palette::primary(a, 0.65);
  const float t = float(std::clamp(onAmount_, 0.0, 1.0));
  if (t >= 1) return on;
  if (t <= 0) return off;
  const auto mix = [t](float x, float y) { return x + (y - x) * t; };
  return QColor::fromRgbF(mix(off.redF(), on.redF()), mix(off.greenF(), on.greenF()), mix(off.blueF(), on.blueF()),
                          mix(off.alphaF(), on.alphaF()));
}

void PadButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  // The colour comes over the raised key as the pad turns on.
  const double t = std::clamp(onAmount_, 0.0, 1.0);
  // At a full turn the raised fill is left out; at 0.5 the colour lies over it with half its own
  // alpha.
  if (t < 1) look::fillRounded(p, box, 6, mixer::raisedFill(box, a));
  if (t > 0) {
    QColor fill = colour_;
    fill.setAlphaF(float(fill.alphaF() * t));
    look::fillRounded(p, box, 6, fill);
  }
  mixer::edge(p, box, 6, Palette::primary(a, 0.1 + 0.1 * t));
  QFont f = gfx::uiFont(9.5, gfx::UiWeight::bold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
  const double icon = gfx::symbolBoxForText(9.5);
  double text = QFontMetricsF(f).horizontalAdvance(title_);
  const double room = box.width() - 12 - icon - 4;
  // For a title 60 wide, room for 54 gives a scale of 0.9; room for 40 would need 0.67, so the
  // scale stops at 0.8 and the ellipsis takes the rest. The width is measured again because the
  // fixed letter spacing does not shrink with the font.
  if (text > room) {  // shrinks to 80 % before it is cut
    const double s = std::max(0.8, room / text);
    f.setPointSizeF(f.pointSizeF() * s);
    text = std::min(QFontMetricsF(f).horizontalAdvance(title_), room);
  }
  const double total = icon + 4 + text;
  const double x = box.center().x() - total / 2;
  const QColor c = contentColour(a);
  gfx::drawSymbol(p, QRectF(x, box.center().y() - icon / 2, icon, icon), symbol_, c, gfx::UiWeight::bold);
  p.setFont(f);
  p.setPen(c);
  p.drawText(QRectF(x + icon + 4, box.top(), text + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(f).elidedText(title_, Qt::ElideRight, text + 1));
}

}  // namespace pellavo
