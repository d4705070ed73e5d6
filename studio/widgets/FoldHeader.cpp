/*
 * Draws a clickable title with a chevron at its right edge, turned to match the open state given
 * at construction. Painting reads the angle, which the turn animation rewrites on its way, while
 * the open state itself never changes here.
 */
#include "studio/widgets/FoldHeader.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {

namespace {

QFont titleFont() { return gfx::uiFont(11.5, gfx::UiWeight::semibold); }

}  // namespace

FoldHeader::FoldHeader(const QString& title, bool open, QWidget* parent)
    : QAbstractButton(parent), open_(open), angle_(open ? 90 : 0) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(title);
}

QSize FoldHeader::sizeHint() const {
  const QFontMetricsF fm(titleFont());
  // The 20 beyond the text covers the 16 that painting keeps free of it, plus 4 spare.
  return {int(fm.horizontalAdvance(text())) + 20, int(std::ceil(fm.height()))};
}

void FoldHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  painter.setFont(titleFont());
  painter.setPen(Palette::primary(a));
  const QRectF r = rect();
  painter.drawText(r.adjusted(0, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  painter.save();
  // The origin moves to the chevron's centre first, so the rotation spins it in place.
  painter.translate(r.right() - 5, r.center().y());
  painter.rotate(angle_);
  gfx::drawSymbol(painter, QRectF(-4, -4, 8, 8), gfx::symbol("chevron.right"), Palette::secondary(a),
                  gfx::UiWeight::bold);
  painter.restore();
}

void FoldHeader::turnFromOtherSide() {
  const double to = open_ ? 90 : 0;
  // Starts at the opposite angle: an open header goes from 0 to 90, a shut one from 90 to 0.
  animate(this, "chevron", 90 - to, to, Motion{Motion::Kind::easeOut, 0, 0, 0.16}, [this](const QVariant& v) {
    angle_ = v.toDouble();
    update();
  });
}

}  // namespace pellavo
