/*
 * Supplies the brand symbols and a button that draws one symbol. The button asks its look function
 * again at each paint, so the function can read live state, but the owner has to call update()
 * when that state changes.
 */
#include "chat/moderation/views/ModerationControls.h"

#include "platform/gfx/Symbols.h"

#include <QPainter>

namespace pellavo {

QString platformSymbol(Platform platform) {
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) return {};
  switch (*web) {
    case WebPlatform::youtube: return gfx::symbol("brand.youtube");
    case WebPlatform::twitch: return gfx::symbol("brand.twitch");
    case WebPlatform::kick: return gfx::symbol("brand.kick");
    case WebPlatform::x: return gfx::symbol("brand.x");
  }
}

SymbolButton::SymbolButton(QSize size, double symbolPx, std::function<Look(Appearance)> look, double pressScale,
                           QWidget* parent)
    : PressButton(pressScale, parent), size_(size), px_(symbolPx), look_(std::move(look)) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
}

void SymbolButton::paintLabel(QPainter& painter, const QRectF& box) {
  const Look look = look_(appearanceOf(this));
  // The two factors multiply: a look of 0.3 on a disabled button is drawn at 0.15.
  painter.setOpacity(look.opacity * (isEnabled() ? 1.0 : 0.5));
  const double side = gfx::symbolBoxForText(px_);
  const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  gfx::drawSymbol(painter, square, look.symbol, look.colour, gfx::UiWeight::semibold);
}

}  // namespace pellavo
