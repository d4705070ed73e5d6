/*
 * Draws a text link followed by a chevron; sizeHint and paintEvent use the same font, gap and
 * chevron size, so the drawing fits the hinted width.
 */
#include "studio/sidepanel/SectionLink.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {

namespace {
constexpr double kChevron = 8;
constexpr double kGap = 3;
QFont linkFont() { return gfx::uiFont(11, gfx::UiWeight::medium); }
}  // namespace

SectionLink::SectionLink(const QString& text, const QString& tooltip, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  // A click on the link leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
}

QSize SectionLink::sizeHint() const {
  const QFontMetricsF m(linkFont());
  // Rounded up so that nothing is cut: a text 70.4 px wide gives 70.4 + 3 + 8 = 81.4, so 82.
  return QSize(int(std::ceil(m.horizontalAdvance(text()) + kGap + kChevron)), int(std::ceil(m.height())));
}

void SectionLink::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = secondaryTone(this, isDown() ? 0.6 : 1.0);
  p.setFont(linkFont());
  p.setPen(colour);
  const QFontMetricsF m(linkFont());
  const double textWidth = m.horizontalAdvance(text());
  // The spare pixel guards the last letter against rounding and still lies within the 3 px gap.
  p.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  gfx::drawSymbol(p, QRectF(textWidth + kGap, (height() - kChevron) / 2, kChevron, kChevron),
                  gfx::symbol("chevron.right"), colour, gfx::UiWeight::bold);
}

}  // namespace pellavo
