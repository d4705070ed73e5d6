/*
 * Shows a source's on state as a round key and passes clicks on without changing itself. A click
 * calls the given function with the opposite state; the key turns only when its owner answers
 * through setState, which also refreshes the tooltip and the accessible name.
 */
#include "studio/mixer/PowerButton.h"

#include "platform/gfx/Symbols.h"
#include "studio/mixer/MixerPaint.h"
#include "support/Localized.h"

#include <QPainter>

namespace pellavo {

PowerButton::PowerButton(bool on, bool enabled, std::function<void(bool)> set, QWidget* parent)
    : PressButton(0.9, parent), on_(on), set_(std::move(set)) {
  setFixedSize(28, 28);
  setEnabled(enabled);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (set_) set_(!on_);
  });
  // Needed here because setState renews the texts only on a change.
  retext();
}

void PowerButton::setState(bool on, bool enabled) {
  if (on != on_) {
    on_ = on;
    retext();
    update();
  }
  setEnabled(enabled);
}

void PowerButton::retext() {
  // The texts name what a click will do, not the present state.
  setToolTip(on_ ? localized("Bu kaynağı yayından çıkar") : localized("Bu kaynağın sesi yayına gitsin"));
  setAccessibleName(on_ ? localized("Kaynağı kapat") : localized("Kaynağı aç"));
}

void PowerButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  // A 28-wide box gives a circle 27 wide with a radius of 13.5.
  const QRectF circle = box.adjusted(0.5, 0.5, -0.5, -0.5);
  if (on_) look::fillRounded(p, circle, circle.width() / 2, Palette::success.in(a));
  else look::fillRounded(p, circle, circle.width() / 2, mixer::raisedFill(circle, a));
  mixer::edge(p, circle, circle.width() / 2, Palette::primary(a, on_ ? 0.25 : 0.12));
  const double s = 11.5 * 1.15;
  const QRectF icon(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
  gfx::drawSymbol(p, icon, gfx::symbol("power"), on_ ? QColor::fromRgbF(0, 0, 0, 0.8f) : Palette::primary(a, 0.5),
                  gfx::UiWeight::bold);
}

}  // namespace pellavo
