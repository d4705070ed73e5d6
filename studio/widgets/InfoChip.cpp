/*
 * Paints a symbol and a short text on a bordered capsule, coloured by tone. The size hint and the
 * painting share the same constants and the same symbol side, so a change to the layout has to
 * reach both. Colours are looked up at each paint from the tone and the widget's current
 * appearance.
 */
#include "studio/widgets/InfoChip.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {

constexpr double kSymbolPx = 8.5;
constexpr double kSpacing = 3.5;
constexpr double kPadX = 6;
constexpr double kPadY = 2.5;

QFont chipFont() { return gfx::uiFont(10, gfx::UiWeight::semibold); }
double symbolSide() { return gfx::symbolBoxForText(kSymbolPx); }

}  // namespace

// Static, so the colours for a tone can be had without building a chip. The text and the symbol
// share the foreground.
InfoChip::Colors InfoChip::colors(Tone tone, Appearance a) {
  switch (tone) {
    case Tone::normal: return {Palette::primary(a, 0.82), Palette::primary(a, 0.06), Palette::primary(a, 0.08)};
    // The signal green reads on a dark ground only; on a light one its words
    // take a darker green of the same hue.
    case Tone::good:
      return {readableOn(Palette::on(), Palette::window.in(a), 5.0), withOpacity(Palette::on(), 0.14),
              withOpacity(Palette::on(), 0.3)};
    case Tone::warn: return {Palette::warning.in(a), Palette::warning.in(a, 0.16), Palette::warning.in(a, 0.35)};
    case Tone::bad: return {QColor(Qt::white), Palette::liveFill(), Palette::live()};
    case Tone::accent: return {Palette::primary(a, 0.8), Palette::idle.in(a, 0.22), Palette::idle.in(a, 0.42)};
  }
  // Reached only by a value outside the enumerators, which then looks normal.
  return colors(Tone::normal, a);
}

InfoChip::InfoChip(const QString& symbol, const QString& text, Tone tone, QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(text), tone_(tone) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize InfoChip::sizeHint() const {
  const QFont font = chipFont();
  const double width = kPadX + symbolSide() + kSpacing + gfx::digitTextWidth(font, text_) + kPadX;
  // The taller of text and symbol sets the height: with 12 and 11 it is 12 + 5 = 17.
  const double height = std::max(QFontMetricsF(font).height(), symbolSide()) + 2 * kPadY;
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void InfoChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Colors c = colors(tone_, appearanceOf(this));
  const QRectF box = rect();
  look::fillRounded(p, box, look::capsuleRadius(box), c.fill);
  look::strokeInside(p, box, look::capsuleRadius(box), c.border, 0.75);
  const double side = symbolSide();
  gfx::drawSymbol(p, QRectF(kPadX, (box.height() - side) / 2, side, side), symbol_, c.foreground, gfx::UiWeight::semibold);
  p.setFont(chipFont());
  p.setPen(c.foreground);
  // Follows the sum in the size hint: padding, symbol, spacing, then text. The symbol's space is
  // kept even when its name is empty.
  const double textLeft = kPadX + side + kSpacing;
  gfx::drawDigitText(p, QRectF(textLeft, 0, box.width() - textLeft - kPadX + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace pellavo
