/*
 * Looks up a vector mark by id, scales it evenly, centres it in a box and fills its parts. The
 * free function works with any painter, and the widget is a thin square wrapper that calls it on
 * every paint. Colours are chosen while painting, so a repaint is enough to follow a changed
 * appearance.
 */
#include "studio/widgets/BrandLogo.h"

#include "studio/widgets/BrandMark.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo {

void drawBrandLogo(QPainter& painter, const QRectF& box, const QString& id, std::optional<QColor> mono,
                   Appearance appearance) {
  const BrandMark::Mark* mark = BrandMark::mark(id);
  if (!mark) return;
  const double w = mark->size.width(), h = mark->size.height();
  // The smaller ratio keeps the whole mark inside without distortion: a 29×20 mark in a 58×58 box
  // gets min(2, 2.9) = 2, so it is drawn 58×40 with 9 free above and below.
  const double s = std::min(box.width() / w, box.height() / h);
  QTransform fit;
  // Qt applies the later call to a point first, so the path is scaled and then moved; in the other
  // order the offset would be scaled too.
  fit.translate(box.left() + (box.width() - w * s) / 2, box.top() + (box.height() - h * s) / 2);
  fit.scale(s, s);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (mono && mark->parts.size() >= 2) {
    // One path, even-odd: where parts overlap (the play triangle) a hole stays open.
    QPainterPath joined;
    joined.setFillRule(Qt::OddEvenFill);
    for (const BrandMark::Part& part : mark->parts) joined.addPath(toPainterPath(part.path));
    joined.setFillRule(Qt::OddEvenFill);
    painter.fillPath(fit.map(joined), *mono);
  } else {
    for (const BrandMark::Part& part : mark->parts) {
      QColor color;
      if (mono) color = *mono;
      else if (id == QLatin1String("x")) color = appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
      else color = brandHexColor(part.color.value_or(mark->color));
      QPainterPath path = toPainterPath(part.path);
      path.setFillRule(Qt::WindingFill);
      painter.fillPath(fit.map(path), color);
    }
  }
  painter.restore();
}

BrandLogo::BrandLogo(QString id, double size, std::optional<QColor> mono, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), size_(size), mono_(mono) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Rounded up so that a fractional size is not cut off: 17.5 gives an 18-pixel widget, while
  // painting still fits the mark into 17.5.
  const int side = static_cast<int>(std::ceil(size));
  setFixedSize(side, side);
}

QSize BrandLogo::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void BrandLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawBrandLogo(painter, QRectF(0, 0, size_, size_), id_, mono_, appearanceOf(this));
}

}  // namespace pellavo
