/*
 * Paints colour samples and checkerboards, both as free functions for other painters and as two
 * small widgets that call them. Colours pass through toQColor, which brings the channels into Qt's
 * range. The functions save and restore the painter, so a caller's clip and hints survive.
 */
#include "studio/widgets/color/ColorChip.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {

// std::clamp would let NaN through, so it becomes 0 first; 1.2 becomes 1 and -0.1 becomes 0.
QColor toQColor(const RGBA& c) {
  auto unit = [](double v) { return float(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0)); };
  return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

void paintCheckerboard(QPainter& p, const QRectF& area, double cell) {
  // A cell of 0 would keep the loops below from ever advancing.
  if (cell <= 0 || area.isEmpty()) return;
  p.save();
  // Unsmoothed fills, so the cells land whole on device pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(area, Qt::IntersectClip);
  p.fillRect(area, Qt::white);
  const QColor grey = QColor::fromRgbF(0.78f, 0.78f, 0.78f);
  for (int row = 0; row * cell < area.height(); ++row) {
    // Even rows start one cell in: with a cell of 4, row 0 has grey at 4 and 12, row 1 at 0 and 8.
    for (double x = (row % 2 == 0) ? cell : 0; x < area.width(); x += 2 * cell)
      p.fillRect(QRectF(area.left() + x, area.top() + row * cell, cell, cell), grey);
  }
  p.restore();
}

void paintColorChip(QPainter& p, const QRectF& box, const RGBA& color, double radius) {
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The clip also rounds the corners of the checkerboard, which is painted as a plain rectangle.
  p.setClipPath(shape, Qt::IntersectClip);
  if (color.a < kOpaqueAlpha) paintCheckerboard(p, box, 4);
  p.fillPath(shape, toQColor(color));
  p.restore();
}

ColorChip::ColorChip(const RGBA& color, double radius, QWidget* parent)
    : QWidget(parent), color_(color), radius_(radius) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void ColorChip::setColor(const RGBA& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void ColorChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintColorChip(p, QRectF(rect()), color_, radius_);
}

Checkerboard::Checkerboard(double cell, QWidget* parent) : QWidget(parent), cell_(cell) {}

void Checkerboard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCheckerboard(p, QRectF(rect()), cell_);
}

}  // namespace pellavo
