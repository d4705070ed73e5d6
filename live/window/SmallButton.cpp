/*
 * Measures and paints a button with an optional symbol before its label. sizeHint() and
 * paintLabel() add up the same inset, symbol box, gap and font, so a change to one must be made in
 * the other or the label no longer fits.
 */
#include "live/window/SmallButton.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kInset = 9, kHeight = 26, kGap = 5, kIconPx = 10.5, kLabelPx = 11;
}

SmallButton::SmallButton(QString label, QString icon, QWidget* parent)
    : PressButton(0.95, parent), label_(std::move(label)), icon_(std::move(icon)) {
  setText(label_);
  // Fixed once, after label_ and icon_ are set, since sizeHint() measures both.
  setFixedSize(sizeHint());
}

QSize SmallButton::sizeHint() const {
  double width = 2 * kInset + QFontMetricsF(gfx::uiFont(kLabelPx, gfx::UiWeight::medium)).horizontalAdvance(label_);
  if (!icon_.isEmpty()) width += gfx::symbolBoxForText(kIconPx) + kGap;
  // Rounded up so a fraction cannot clip the text: a 40.3 px label without a symbol gives 18 +
  // 40.3 = 58.3, so 59.
  return {int(std::ceil(width)), int(kHeight)};
}

void SmallButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, 7, Palette::primary(a, 0.05));
  double x = box.left() + kInset;
  if (!icon_.isEmpty()) {
    const double side = gfx::symbolBoxForText(kIconPx);
    gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), icon_, Palette::ink.in(a),
                    gfx::UiWeight::semibold);
    x += side + kGap;
  }
  p.setFont(gfx::uiFont(kLabelPx, gfx::UiWeight::medium));
  // Disabling dims the label; the symbol keeps its ink colour.
  p.setPen(isEnabled() ? Palette::primary(a) : Palette::tertiary(a));
  p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

}  // namespace pellavo
