/*
 * Paints a capsule button with a symbol and a title, and drops the title when the width is too
 * small for both. The size hint, the minimum width and the painting use the same constants, so a
 * change to the padding or fonts has to keep all three in step.
 */
#include "studio/widgets/CardAction.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kPadding = 10, kHeight = 26, kSpacing = 5, kSymbolPx = 9.5, kTitlePx = 11.5;
}

CardAction::CardAction(QString title, QString symbol, bool prominent, QWidget* parent)
    : PressButton(0.95, parent), title_(std::move(title)), symbol_(std::move(symbol)), prominent_(prominent) {
  // The painting uses title_; the button's own text is what Qt offers to assistive tools as its
  // name.
  setText(title_);
  setCursor(Qt::PointingHandCursor);
  // On a narrow card the title gives way, leaving the symbol, before the capsule leaves the picture.
  setFixedHeight(int(kHeight));
  setMinimumWidth(symbolOnlyWidth());
  // Maximum makes the size hint the upper limit: a layout may shrink the button down to the
  // symbol-only width but does not stretch it.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize CardAction::sizeHint() const {
  const double text = QFontMetricsF(gfx::uiFont(kTitlePx, gfx::UiWeight::semibold)).horizontalAdvance(title_);
  return {int(std::ceil(2 * kPadding + gfx::symbolBoxForText(kSymbolPx) + kSpacing + text)), int(kHeight)};
}

int CardAction::symbolOnlyWidth() const { return int(std::ceil(2 * kPadding + gfx::symbolBoxForText(kSymbolPx) + 4)); }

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
  p.setFont(gfx::uiFont(kTitlePx, gfx::UiWeight::semibold));
  const double titleWidth = p.fontMetrics().horizontalAdvance(title_);
  // The painter's metrics round the title to whole pixels while sizeHint measures fractions, so
  // the sum can come out up to half a pixel larger here. If symbol and title measure 12.4 and
  // 42.6, the hint is 80 but the sum here is 80.4; without the 0.5 the title would vanish at its
  // natural width.
  const bool titleFits = box.width() + 0.5 >= 2 * kPadding + side + kSpacing + titleWidth;
  double x = titleFits ? box.left() + kPadding : box.center().x() - side / 2;
  gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), symbol_, foreground, gfx::UiWeight::bold);
  if (!titleFits) return;
  x += side + kSpacing;
  p.setPen(foreground);
  // Two extra pixels keep a title whose width was rounded down from being cut.
  p.drawText(QRectF(x, box.top(), titleWidth + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

}  // namespace pellavo
