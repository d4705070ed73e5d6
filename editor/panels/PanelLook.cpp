/*
 * Paints the side panels' button and lets it start a text drag. sizeHint() and paintLabel()
 * measure the title with the same font and leading gap, so a change in one needs the other. The
 * mouse handlers pass events on to PressButton until a drag text is set and the pointer has moved
 * far enough; then the press becomes a drag.
 */
#include "editor/panels/PanelLook.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/Palette.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellavo::panellook {

QColor warning(const PanelTones& p) { return p.dark() ? QColor(255, 214, 10) : QColor(196, 140, 0); }

PanelButton::PanelButton(const QString& symbol, const QString& title, Style style, QWidget* parent)
    : PressButton(0.95, parent), symbol_(symbol), title_(title), style_(style) {
  setFixedHeight(int(style_.height));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTipDuration(-1);
}

void PanelButton::setPalette(const PanelTones& p) {
  palette_ = p;
  update();
}

QSize PanelButton::sizeHint() const {
  const QFontMetricsF m(gfx::uiFont(style_.fontPx, style_.weight));
  // With the default style, a title 50 wide and a symbol take 50 + 20 + 18 = 88; rounding up keeps
  // the title from being elided by a fraction.
  const double w = m.horizontalAdvance(title_) + 2 * style_.inset + (symbol_.isEmpty() ? 0 : style_.fontPx + 6);
  return QSize(int(std::ceil(w)), int(style_.height));
}

void PanelButton::paintLabel(QPainter& p, const QRectF& box) {
  QPainterPath path;
  path.addRoundedRect(box, style_.radius, style_.radius);
  if (style_.plate) p.fillPath(path, style_.filled ? buttonFill(palette_) : rowFill(palette_));
  if (hoverAmount() > 0) p.fillPath(path, ink(palette_, 0.04 * hoverAmount(), 0.03 * hoverAmount()));
  const QFont font = gfx::uiFont(style_.fontPx, style_.weight);
  const QFontMetricsF m(font);
  const double symbolSide = style_.fontPx;
  const double titleW = m.horizontalAdvance(title_);
  const double content = titleW + (symbol_.isEmpty() ? 0 : symbolSide + 6);
  // Centred, symbol and title move as one block: a content of 58 in a box 100 wide starts at 21.
  double x = style_.centred ? box.center().x() - content / 2 : box.left() + style_.inset;
  const QColor text = isEnabled() ? strong(palette_) : muted(palette_);
  if (!symbol_.isEmpty()) {
    // Left-aligned buttons give the symbol a fixed column of 16, so titles under each other line
    // up whatever the font size.
    const double side = style_.centred ? symbolSide : 16;
    gfx::drawSymbol(p, QRectF(x, box.center().y() - symbolSide / 2, side, symbolSide), symbol_,
                    leadingColor_.value_or(style_.centred ? text : muted(palette_)));
    x += side + (style_.centred ? 6 : 8);
  }
  p.setFont(font);
  p.setPen(text);
  // The title gives way to what stands at the right: in a box 200 wide with an inset of 10, a time
  // text ends it at 130. The max below keeps a narrow box from a negative width.
  const double right = box.right() - style_.inset - (trailing_.isEmpty() ? 0 : 16) - (time_.isEmpty() ? 0 : 60);
  p.drawText(QRectF(x, box.top(), std::max(0.0, right - x), box.height()), Qt::AlignVCenter | Qt::AlignLeft,
             m.elidedText(title_, Qt::ElideRight, std::max(0.0, right - x)));
  if (!trailing_.isEmpty()) {
    const double side = 10;
    gfx::drawSymbol(p, QRectF(box.right() - style_.inset - side, box.center().y() - side / 2, side, side), trailing_,
                    muted(palette_), gfx::UiWeight::semibold);
  }
  if (!time_.isEmpty()) {
    p.setFont(gfx::uiFont(11));
    p.setPen(muted(palette_));
    gfx::drawDigitText(p, QRectF(box.right() - style_.inset - 80, box.top(), 80, box.height()),
                       Qt::AlignVCenter | Qt::AlignRight, time_);
  }
}

void PanelButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) press_ = e->position().toPoint();
  PressButton::mousePressEvent(e);
}

void PanelButton::mouseMoveEvent(QMouseEvent* e) {
  if (dragText_.isEmpty() || !press_ || (e->position().toPoint() - *press_).manhattanLength() < 4) {
    PressButton::mouseMoveEvent(e);
    return;
  }
  press_.reset();
  // Lifted before exec() blocks, so the button does not stay down for the whole drag.
  setDown(false);
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setText(dragText_);
  drag->setMimeData(mime);
  drag->setPixmap(grab());
  drag->exec(Qt::CopyAction);
}

}  // namespace pellavo::panellook
