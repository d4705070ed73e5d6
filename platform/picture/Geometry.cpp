/*
 * Combines rectangles and applies affine maps to them, working on edges so that infinite sides
 * need no special case in most steps. Results without area are mostly reduced to the null
 * rectangle, so leftover edges do not leak into later unions.
 */
#include "platform/picture/Geometry.h"

#include <algorithm>

namespace pellavo {

RectF RectF::intersected(const RectF& o) const {
  if (isEmpty() || o.isEmpty()) return null();
  // Rectangles that are apart give crossed edges, which isEmpty() catches below.
  RectF r = fromEdges(std::max(minX_, o.minX_), std::max(minY_, o.minY_), std::min(maxX_, o.maxX_),
                      std::min(maxY_, o.maxY_));
  return r.isEmpty() ? null() : r;
}

RectF RectF::united(const RectF& o) const {
  // An empty operand is left out; its edges, 0 for null, would otherwise stretch the union to the
  // origin.
  if (isEmpty()) return o.isEmpty() ? null() : o;
  if (o.isEmpty()) return *this;
  return fromEdges(std::min(minX_, o.minX_), std::min(minY_, o.minY_), std::max(maxX_, o.maxX_),
                   std::max(maxY_, o.maxY_));
}

RectF RectF::insetBy(double dx, double dy) const {
  if (isEmpty()) return null();
  // Too large an inset crosses the edges: 0 to 10 inset by 6 gives 6 to 4, hence null.
  RectF r = fromEdges(minX_ + dx, minY_ + dy, maxX_ - dx, maxY_ - dy);
  return r.isEmpty() ? null() : r;
}

RectF RectF::integral() const {
  if (isEmpty()) return null();
  return fromEdges(std::floor(minX_), std::floor(minY_), std::ceil(maxX_), std::ceil(maxY_));
}

bool RectF::contains(const RectF& o) const {
  if (o.isEmpty()) return true;
  if (isEmpty()) return false;
  return o.minX_ >= minX_ && o.minY_ >= minY_ && o.maxX_ <= maxX_ && o.maxY_ <= maxY_;
}

AffineTransform AffineTransform::rotation(double radians) {
  const double cs = std::cos(radians);
  const double sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

// The order matters: moving by 3 and then scaling by 2 gives tx = 6, the reverse gives 3.
AffineTransform AffineTransform::then(const AffineTransform& n) const {
  return {a * n.a + b * n.c,
          a * n.b + b * n.d,
          c * n.a + d * n.c,
          c * n.b + d * n.d,
          tx * n.a + ty * n.c + n.tx,
          tx * n.b + ty * n.d + n.ty};
}

std::optional<AffineTransform> AffineTransform::inverted() const {
  const double det = a * d - b * c;
  // The second test also catches NaN and overflow.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  const double ia = d / det;
  const double ib = -b / det;
  const double ic = -c / det;
  const double id = a / det;
  // The offset is undone last, so it passes through the inverted linear part.
  return AffineTransform{ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

RectF AffineTransform::mapRect(const RectF& r) const {
  if (r.isEmpty()) return RectF::null();
  if (!r.isInfinite()) {
    const PointF p[4] = {map({r.minX(), r.minY()}), map({r.maxX(), r.minY()}), map({r.minX(), r.maxY()}),
                         map({r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const PointF& q : p) {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
    return RectF::fromEdges(x0, y0, x1, y1);
  }
  // Zero times infinity is NaN, so a rotated, skewed or flattened infinite rectangle becomes the
  // whole plane.
  if (!keepsAxes() || a == 0 || d == 0) return RectF::infinite();
  // Each axis maps on its own; infinities stay infinities.
  double x0 = a * r.minX() + tx, x1 = a * r.maxX() + tx;
  double y0 = d * r.minY() + ty, y1 = d * r.maxY() + ty;
  // A negative scale mirrors the axis and swaps its edges.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return RectF::fromEdges(x0, y0, x1, y1);
}

}  // namespace pellavo
