/*
 * Measures and paints a capsule button with an optional symbol before its title. One set of
 * metrics feeds both the size and the drawing, so the two have to add up the same parts in the
 * same order. The size is fixed at construction from the stored title.
 */
#include "studio/widgets/HeaderButton.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>

#include <cmath>
#include <utility>

namespace pellavo {

HeaderButton::HeaderButton(QString title, QString symbol, bool prominent, QWidget* parent)
    : HeaderButton(Metrics{11, 26, 6, 10, 12}, std::move(title), std::move(symbol), prominent, parent) {}

HeaderButton::HeaderButton(const Metrics& metrics, QString title, QString symbol, bool prominent, QWidget* parent)
    : PressButton(0.95, parent),
      metrics_(metrics),
      title_(std::move(title)),
      symbol_(std::move(symbol)),
      prominent_(prominent) {
  setText(title_);
  // Needs the metrics, title and symbol already set, since the size is computed from them.
  setFixedSize(sizeHint());
}

QSize HeaderButton::sizeHint() const {
  const Metrics& m = metrics_;
  // With the default padding of 11, a title 50 wide gives 72; a symbol adds its box and the
  // spacing, and an empty symbol adds neither.
  double width = 2 * m.padding + QFontMetricsF(gfx::uiFont(m.titlePx, gfx::UiWeight::semibold)).horizontalAdvance(title_);
  if (!symbol_.isEmpty()) width += gfx::symbolBoxForText(m.symbolPx) + m.spacing;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(m.height)};
}

void HeaderButton::paintLabel(QPainter& p, const QRectF& box) {
  const Metrics& m = metrics_;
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
  double x = box.left() + m.padding;
  if (!symbol_.isEmpty()) {
    const double side = gfx::symbolBoxForText(m.symbolPx);
    gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), symbol_, foreground, gfx::UiWeight::bold);
    x += side + m.spacing;
  }
  p.setFont(gfx::uiFont(m.titlePx, gfx::UiWeight::semibold));
  p.setPen(foreground);
  // The text starts after whatever the symbol took; the extra 1 gives slack to a title that fills
  // its space exactly.
  p.drawText(QRectF(x, box.top(), box.right() - m.padding - x + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

}  // namespace pellavo
