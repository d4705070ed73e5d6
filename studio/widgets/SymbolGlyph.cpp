/*
 * Paints one symbol in a fixed colour, in a square sized once from the given text size and rounded
 * up so that it is never smaller than the symbol's box.
 */
#include "studio/widgets/SymbolGlyph.h"

#include "platform/gfx/Symbols.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace pellavo {

SymbolGlyph::SymbolGlyph(QString symbol, double px, QColor color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), color_(std::move(color)) {
  const int side = int(std::ceil(gfx::symbolBoxForText(px)));
  setFixedSize(side, side);
}

void SymbolGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  gfx::drawSymbol(p, rect(), symbol_, color_);
}

}  // namespace pellavo
