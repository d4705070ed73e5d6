#pragma once
// Small drawing helpers the controls share.

#include <QBrush>
#include <QPainter>
#include <QRectF>

namespace pellavo::look {

// A rounded rectangle; a capsule when `radius` is half the shorter side or more.
inline void fillRounded(QPainter& p, const QRectF& r, double radius, const QBrush& fill) {
  radius = std::min(radius, std::min(r.width(), r.height()) / 2);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

// A border wholly inside the shape's edge: inset by half the line width, then stroked.
inline void strokeInside(QPainter& p, const QRectF& r, double radius, const QBrush& brush, double width) {
  const QRectF inner = r.adjusted(width / 2, width / 2, -width / 2, -width / 2);
  radius = std::min(std::max(radius - width / 2, 0.0), std::min(inner.width(), inner.height()) / 2);
  p.save();
  p.setPen(QPen(brush, width));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(inner, radius, radius);
  p.restore();
}

inline double capsuleRadius(const QRectF& r) { return std::min(r.width(), r.height()) / 2; }

}  // namespace pellavo::look
