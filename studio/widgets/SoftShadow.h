#pragma once
// Soft shadows and glows painted by custom views: the shape is drawn into a
// small layer, its coverage blurred with a Gaussian and laid down in one
// colour beneath whatever the view paints next.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

namespace pellavo::look {

// The shape's coverage blurred with a Gaussian of `radius` points (σ = radius / 2,
// reaching 1.5 × radius past the edge), tinted `color`, in a layer of `scale`
// pixels a point. `origin` receives the layer's top-left corner in points.
QImage blurredShape(const QPainterPath& shape, const QColor& color, double radius, double scale, QPointF* origin);

// Paints the blurred shape moved by `offset`; a radius near 0 paints the
// shape itself.
void paintSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius,
                     QPointF offset = {});

}  // namespace pellavo::look
