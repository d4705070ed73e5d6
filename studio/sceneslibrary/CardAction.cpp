/*
 * Sizes and paints a capsule button with a symbol and a title. The constructor fixes the size from
 * sizeHint(), and paintLabel() lays out its parts with the same padding, gap and fonts, so the two
 * have to change together. The prominent form is a solid fill with inverse text, the other a
 * translucent dark fill with a thin light border.
 */
#include "studio/sceneslibrary/CardAction.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/look/LookPainting.h"
#include "studio/look/Palette.h"

#include <QFontMetricsF>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kPadding = 10, kHeight = 26, kSpacing = 5, kSymbolPx = 9.5, kTitlePx = 11.5;
}

CardAction::CardAction(QString title, QString symbol, bool prominent, QWidget* parent)
    : PressButton(0.95, parent), title_(std::move(title)), symbol_(std::move(symbol)), prominent_(prominent) {
  setText(title_);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

QSize CardAction::sizeHint() const {
  const double text = QFontMetricsF(gfx::uiFont(kTitlePx, gfx::UiWeight::semibold)).horizontalAdvance(title_);
  // Rounded up, because cutting a fractional text width down could clip the last letter.
  return {int(std::ceil(2 * kPadding + gfx::symbolBoxForText(kSymbolPx) + kSpacing + text)), int(kHeight)};
}

void CardAction::paintLabel(QPainter& p, const QRectF& box) {
  // Always the dark scheme: the capsule sits on a darkened picture.
  const double radius = look::capsuleRadius(box);
  QColor foreground;
  if (prominent_) {
    look::fillRounded(p, box, radius, Palette::ink.in(Appearance::dark));
    foreground = Palette::inkInverse.in(Appearance::dark);
  } else {
    look::fillRounded(p, box, radius, QColor(28, 28, 30, 178));
    look::strokeInside(p, box, radius, QColor(255, 255, 255, 46), 0.75);
    foreground = Qt::white;
  }
  const double side = gfx::symbolBoxForText(kSymbolPx);
  double x = box.left() + kPadding;
  gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), symbol_, foreground, gfx::UiWeight::bold);
  x += side + kSpacing;
  p.setFont(gfx::uiFont(kTitlePx, gfx::UiWeight::semibold));
  p.setPen(foreground);
  // The title gets what remains right of the symbol, without right padding, so a narrowed button
  // loses its title first and keeps the symbol.
  p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

}  // namespace pellavo
