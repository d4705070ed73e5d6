/*
 * Measures and paints a capsule button whose size is fixed once, at construction, from its title
 * and optional symbol. sizeHint and paintLabel walk through the same padding, symbol box, spacing
 * and title font, so a change to one has to be made in the other or the title no longer fits.
 */
#include "store/views/SmallPill.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/look/LookPainting.h"
#include "studio/look/Palette.h"

#include <QFontMetricsF>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kPadding = 9, kHeight = 22, kSpacing = 4, kSymbolPx = 8.5, kTitlePx = 11;
}

SmallPill::SmallPill(QString title, QString symbol, bool prominent, QWidget* parent)
    : PressButton(0.95, parent), title_(std::move(title)), symbol_(std::move(symbol)), prominent_(prominent) {
  setText(title_);
  setFixedSize(sizeHint());
}

QSize SmallPill::sizeHint() const {
  double width = 2 * kPadding + QFontMetricsF(gfx::uiFont(kTitlePx, gfx::UiWeight::semibold)).horizontalAdvance(title_);
  if (!symbol_.isEmpty()) width += gfx::symbolBoxForText(kSymbolPx) + kSpacing;
  // Rounded up, so a fractional text width never loses its last part of a pixel.
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kHeight)};
}

void SmallPill::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  QColor foreground;
  if (prominent_) {
    look::fillRounded(p, box, look::capsuleRadius(box), Palette::ink.in(a));
    foreground = Palette::inkInverse.in(a);
  } else {
    look::fillRounded(p, box, look::capsuleRadius(box), Palette::primary(a, 0.07));
    look::strokeInside(p, box, look::capsuleRadius(box), Palette::primary(a, 0.1), 0.75);
    foreground = Palette::primary(a);
  }
  double x = box.left() + kPadding;
  if (!symbol_.isEmpty()) {
    const double side = gfx::symbolBoxForText(kSymbolPx);
    gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), symbol_, foreground, gfx::UiWeight::bold);
    x += side + kSpacing;
  }
  p.setFont(gfx::uiFont(kTitlePx, gfx::UiWeight::semibold));
  p.setPen(foreground);
  // By now x is past the symbol, if there is one. The rectangle is one pixel wider than the room
  // left between x and the right padding, which gives the measured title some slack.
  p.drawText(QRectF(x, box.top(), box.right() - kPadding - x + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

}  // namespace pellavo
