#include "studio/stage/StageCapsule.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kPadding = 10, kHeight = 26, kSpacing = 5, kPx = 11;
}

StageCapsule::StageCapsule(QString title, QString symbol, QWidget* parent)
    : PressButton(0.95, parent), title_(std::move(title)), symbol_(std::move(symbol)) {
  setFixedSize(sizeHint());
}

void StageCapsule::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  setFixedSize(sizeHint());
  QWidget::update();
}

QSize StageCapsule::sizeHint() const {
  double width = 2 * kPadding + QFontMetricsF(gfx::uiFont(kPx, gfx::UiWeight::medium)).horizontalAdvance(title_);
  width += gfx::symbolBoxForText(kPx) + kSpacing;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kHeight)};
}

void StageCapsule::paintLabel(QPainter& p, const QRectF& box) {
  const double radius = look::capsuleRadius(box);
  look::fillRounded(p, box, radius, QColor(0, 0, 0, 153));  // white reads at 4.5:1 over a light page too
  look::strokeInside(p, box, radius, QColor(255, 255, 255, 38), 0.75);
  double x = box.left() + kPadding;
  const double side = gfx::symbolBoxForText(kPx);
  gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), symbol_, Qt::white, gfx::UiWeight::semibold);
  x += side + kSpacing;
  p.setFont(gfx::uiFont(kPx, gfx::UiWeight::medium));
  p.setPen(Qt::white);
  p.drawText(QRectF(x, box.top(), box.right() - kPadding - x + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

}  // namespace pellavo
