/*
 * Draws and measures one button that takes one of three forms: an action with symbol and title, a
 * platform badge, or a plain title. The form follows from which of symbol_ and platform_ is set,
 * and sizeHint() and paintEvent() must agree on the measurements. Being selected is set from
 * outside through setSelected(); a click alone does not change it.
 */
#include "chat/editor/EditorChip.h"

#include "platforms/chatmessage/PlatformBadge.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo {

// The title stays the button's text even when a badge is drawn in its place, so a chip can still
// be found by it. It also serves as the tooltip until the caller sets another.
EditorChip::EditorChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setToolTip(title);
}

void EditorChip::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void EditorChip::setSymbol(const QString& symbol) {
  symbol_ = symbol;
  // The symbol widens the size hint, so the layout has to ask for it again.
  updateGeometry();
  update();
}

QSize EditorChip::sizeHint() const {
  if (platform_) return {15 + 18, height_};
  // The symbol's box is rounded up to whole pixels and followed by a gap of 6; the 20 added below
  // is 10 of padding on each side of the content.
  const int symbol = symbol_.isEmpty() ? 0 : int(std::ceil(gfx::symbolBoxForText(11))) + 6;
  return {int(QFontMetricsF(font()).horizontalAdvance(text())) + 20 + symbol, height_};
}

void EditorChip::paintEvent(QPaintEvent*) {
  const Appearance a = appearanceOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Half a pixel inwards, so that a 1 pixel outline lies within the widget and on whole pixels.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(r, 7, 7);
  // The symbol form is handled first and returns, so neither a platform nor the selected state
  // affects how it looks.
  if (!symbol_.isEmpty()) {
    // An action: the symbol in ink beside its title, on a plain fill.
    p.fillPath(shape, Palette::primary(a, (isDown() ? 0.12 : 0.06) / 0.85));
    const double side = gfx::symbolBoxForText(11);
    const double w = side + 6 + QFontMetricsF(font()).horizontalAdvance(text());
    const double left = rect().center().x() - w / 2;
    gfx::drawSymbol(p, QRectF(left, rect().center().y() - side / 2, side, side), symbol_,
                    Palette::ink.in(a), gfx::UiWeight::semibold);
    p.setPen(Palette::primary(a));
    p.setFont(font());
    // The extra pixel of width keeps rounding from cutting off the last letter.
    p.drawText(QRectF(left + side + 6, 0, w - side - 6 + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    return;
  }
  // Chosen ones take the studio's ink, as its tiles and segments do.
  p.fillPath(shape, selected_ ? Palette::ink.in(a, 0.22) : Palette::primary(a, (isDown() ? 0.1 : 0.05) / 0.85));
  p.strokePath(shape, QPen(selected_ ? Palette::ink.in(a) : Palette::primary(a, 0.07 / 0.85), selected_ ? 1.3 : 1));
  if (platform_) {
    const QRectF glyph(rect().center().x() - 7.5, rect().center().y() - 7.5, 15, 15);
    drawPlatformBadge(p, *platform_, false, glyph);
    // Mutes the badge of an unselected chip with a wash of the window colour, reaching 1 pixel
    // past the badge to cover its soft edges.
    if (!selected_) p.fillRect(glyph.adjusted(-1, -1, 1, 1), Palette::window.in(a, 0.35));
    return;
  }
  p.setPen(selected_ ? Palette::primary(a) : Palette::secondary(a));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace pellavo
