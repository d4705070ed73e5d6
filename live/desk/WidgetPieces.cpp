#include "live/desk/WidgetPieces.h"

#include "live/desk/DeskViews.h"
#include "live/window/PlatformGlyph.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/BrandMark.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pellavo {

IconFace::IconFace(QString symbol, bool alarm, QWidget* parent)
    : PressButton(0.95, parent), symbol_(this, std::move(symbol)), alarm_(alarm) {
  setFixedSize(28, 28);
}

void IconFace::setFace(const QString& symbol, bool alarm) {
  if (symbol == symbol_.name() && alarm == alarm_) return;
  symbol_.set(symbol);
  alarm_ = alarm;
  update();
}

void IconFace::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  p.setPen(Qt::NoPen);
  p.setBrush(alarm_ ? Palette::live() : Palette::primary(a, 0.07));
  p.drawEllipse(box);
  const double side = gfx::symbolBoxForText(11.5);
  symbol_.draw(p, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
               alarm_ ? QColor(Qt::white) : Palette::primary(a, 0.85), gfx::UiWeight::semibold);
}

BrandButton::BrandButton(QWidget* parent) : PressButton(0.95, parent) {
  setFixedSize(sizeHint());
  setToolTip(localized("Pellavo'yu aç"));
  setAccessibleName(localized("Pellavo'yu aç"));
}

void BrandButton::paintLabel(QPainter& p, const QRectF& box) {
  const QRectF canvas(box.center() - QPointF(6.5, 8.5), QSizeF(13, 17));
  const double size = std::min(canvas.width() / 1.34, canvas.height() / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::primary(appearanceOf(this)));
  for (bool second : {false, true}) p.drawPath(markArcPoints(second, 40, canvas.center(), size, 1));
}

StartButton::StartButton(QWidget* parent) : PressButton(0.95, parent) {
  setText(localized("Başla"));
  setFont(gfx::uiFont(12, gfx::UiWeight::bold));
  setFixedSize(sizeHint());
  setAccessibleName(localized("Yayına Başla"));
}

void StartButton::setReady(bool ready) {
  if (ready == ready_) return;
  ready_ = ready;
  update();
}

QSize StartButton::sizeHint() const {
  return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 24)), 28};
}

void StartButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, box.height() / 2, ready_ ? Palette::ink.in(a) : Palette::primary(a, 0.1));
  p.setFont(font());
  p.setPen(ready_ ? Palette::inkInverse.in(a) : Palette::secondary(a));
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

EndButton::EndButton(QWidget* parent) : PressButton(0.95, parent) {
  setText(localized("Bitir"));
  setFont(gfx::uiFont(12, gfx::UiWeight::bold));
  setFixedSize(sizeHint());
  setAccessibleName(localized("Yayını Bitir"));
  setToolTip(localized("Yayını Bitir"));
}

void EndButton::setArmed(bool armed, bool animated) {
  if (armed == armed_) return;
  armed_ = armed;
  setToolTip(armed ? localized("Yayını bitirmek için yeniden bas") : localized("Yayını Bitir"));
  if (!animated) {
    if (auto* running = findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_arm"), Qt::FindDirectChildrenOnly))
      running->stop();
    return pose(armed ? 1 : 0);
  }
  animate(this, "arm", armAmount_, armed ? 1.0 : 0.0, StudioMotion::snappy,
          [this](const QVariant& v) { pose(v.toDouble()); });
}

void EndButton::pose(double amount) {
  armAmount_ = amount;
  setFixedSize(sizeHint());
  update();
}

int EndButton::pillWidth() const {
  const double text = QFontMetricsF(font()).horizontalAdvance(this->text());
  return static_cast<int>(std::ceil(11 + 10 + 5 + text + 11));
}

QSize EndButton::sizeHint() const {
  const double a = std::max(armAmount_, 0.0);
  return {static_cast<int>(std::lround(28 + (pillWidth() - 28) * a)), 28};
}

void EndButton::paintLabel(QPainter& p, const QRectF& box) {
  const double a = std::clamp(armAmount_, 0.0, 1.0);
  const auto towards = [a](const QColor& from, const QColor& to) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * float(a),
                            from.greenF() + (to.greenF() - from.greenF()) * float(a),
                            from.blueF() + (to.blueF() - from.blueF()) * float(a));
  };
  // Armed, the pill carries white text, so it fills with the darker red.
  look::fillRounded(p, box, box.height() / 2, withOpacity(towards(Palette::live(), Palette::liveFill()), 0.16 + 0.84 * a));
  const QColor fg = towards(Palette::live(), Qt::white);
  const double icon = gfx::symbolBoxForText(9);
  // The mark slides from the middle of the round button to the pill's leading edge.
  const double centred = box.center().x() - icon / 2;
  const double x = centred + (box.left() + 11 - centred) * a;
  gfx::drawSymbol(p, QRectF(x, box.center().y() - icon / 2, icon, icon), QStringLiteral("stop.fill"), fg,
                  gfx::UiWeight::bold);
  if (a <= 0.01) return;
  p.save();
  p.setOpacity(p.opacity() * a);
  p.setClipRect(box.adjusted(0, 0, -box.height() / 4, 0));
  p.setFont(font());
  p.setPen(fg);
  p.drawText(QRectF(box.left() + 11 + icon + 5, box.top(), pillWidth(), box.height()),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
  p.restore();
}

DestinationChip::DestinationChip(Platform platform, QWidget* parent) : PressButton(0.95, parent), platform_(platform) {
  setFont(gfx::uiFont(11.5, gfx::UiWeight::semibold));
  setAccessibleName(displayName(platform));
  spin_.setInterval(33);
  connect(&spin_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  setFixedSize(sizeHint());
}

void DestinationChip::setState(State state) {
  if (state == state_) return;
  const auto spring = [this](const QByteArray& key, double& amount, bool on) {
    if (!isVisible()) {
      stopMotion(this, key);
      amount = on ? 1 : 0;
      return;
    }
    animate(this, key, amount, on ? 1.0 : 0.0, StudioMotion::snappy, [this, &amount](const QVariant& v) {
      amount = v.toDouble();
      update();
    });
  };
  if (state.selected != state_.selected) spring("select", selectAmount_, state.selected);
  if (state.dimmed != state_.dimmed) spring("dim", dimAmount_, state.dimmed);
  state_ = state;
  if (state_.mark == Mark::progress) spin_.start(); else spin_.stop();
  setFixedSize(sizeHint());
  update();
}

QSize DestinationChip::sizeHint() const {
  double w = 5 + 16;
  switch (state_.mark) {
    case Mark::none: break;
    case Mark::failed: w += 6 + gfx::symbolBoxForText(10); break;
    case Mark::progress: w += 6 + 12; break;
    case Mark::viewers: w += 6 + gfx::digitTextWidth(font(), formatCount(state_.viewers.value_or(0))); break;
  }
  w += state_.wideRight ? 9 : 5;
  return {static_cast<int>(std::ceil(w)), 26};
}

void DestinationChip::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  p.setOpacity(drawnOpacity());
  const double selected = std::max(selectAmount_, 0.0);
  look::fillRounded(p, box, box.height() / 2, Palette::primary(a, 0.06 + 0.1 * selected));
  if (selected > 0) look::strokeInside(p, box, box.height() / 2, Palette::primary(a, 0.35 * std::min(selected, 1.0)), 1);
  drawPlatformGlyph(p, QRectF(box.left() + 5, box.center().y() - 8, 16, 16), platform_);
  const double x = box.left() + 5 + 16 + 6;
  switch (state_.mark) {
    case Mark::none: break;
    case Mark::failed: {
      const double s = gfx::symbolBoxForText(10);
      gfx::drawSymbol(p, QRectF(x, box.center().y() - s / 2, s, s), QStringLiteral("exclamationmark.triangle.fill"),
                      Palette::warning.in(a));
      break;
    }
    case Mark::progress:
      SpinRing::paintRing(p, QRectF(x, box.center().y() - 6, 12, 12), Palette::primary(a), StudioMotion::clockSeconds());
      break;
    case Mark::viewers:
      p.setFont(font());
      p.setPen(Palette::primary(a));
      gfx::drawDigitText(p, QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         formatCount(state_.viewers.value_or(0)));
      break;
  }
}

}  // namespace pellavo
