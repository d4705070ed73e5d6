/*
 * Paints a short text centred on a rounded key. The text decides the width, while prominence
 * changes only the colours, so the two setters differ in what they refresh.
 */
#include "studio/widgets/KeycapBadge.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {

constexpr double kPadding = 5.5;
constexpr double kMinSide = 18;
constexpr double kRadius = 5;

QFont keyFont() { return gfx::uiFont(10, gfx::UiWeight::semibold); }

}  // namespace

KeycapBadge::KeycapBadge(const QString& text, bool prominent, QWidget* parent)
    : QWidget(parent), text_(text), prominent_(prominent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeycapBadge::setText(const QString& text) {
  text_ = text;
  // The size hint follows the text, so the layout has to ask for it again; a repaint alone would
  // keep the old width.
  updateGeometry();
  update();
}

void KeycapBadge::setProminent(bool prominent) {
  prominent_ = prominent;
  update();
}

QSize KeycapBadge::sizeHint() const {
  const QFont font = keyFont();
  const double width = gfx::digitTextWidth(font, text_) + 2 * kPadding;
  const double height = QFontMetricsF(font).height();
  // Neither side goes below 18: text 5 wide needs 16 with its padding and gets 18, while text 20
  // wide gets 31.
  return QSize(static_cast<int>(std::ceil(std::max(width, kMinSide))),
               static_cast<int>(std::ceil(std::max(height, kMinSide))));
}

void KeycapBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = rect();
  // A prominent key is black in either appearance, with alpha 166 from 255 * 0.65; a plain one
  // follows the appearance.
  look::fillRounded(p, box, kRadius, prominent_ ? QColor(0, 0, 0, qRound(255 * fillOpacity())) : Palette::primary(a, fillOpacity()));
  look::strokeInside(p, box, kRadius, Palette::primary(a, 0.14), 0.75);
  p.setFont(keyFont());
  p.setPen(prominent_ ? QColor::fromRgbF(1, 1, 1, float(textOpacity())) : Palette::primary(a, textOpacity()));
  gfx::drawDigitText(p, box, Qt::AlignCenter, text_);
}

}  // namespace pellavo
