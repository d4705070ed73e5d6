#pragma once
// Geometry of the picture plane: points, rectangles with infinite extents,
// affine transforms and colours. The plane has its origin at the bottom left
// and y growing upwards, like the scene renderer's output pixels.

#include <cmath>
#include <limits>
#include <optional>

namespace pellavo {

struct PointF {
  double x = 0;
  double y = 0;
  bool operator==(const PointF&) const = default;
};

// A rectangle stored by its edges, so that infinite and half-infinite
// rectangles need no special arithmetic: an infinite edge is ±infinity.
class RectF {
 public:
  constexpr RectF() = default;
  constexpr RectF(double x, double y, double width, double height)
      : minX_(x), minY_(y), maxX_(x + width), maxY_(y + height) {}
  static constexpr RectF fromEdges(double minX, double minY, double maxX, double maxY) {
    RectF r;
    r.minX_ = minX;
    r.minY_ = minY;
    r.maxX_ = maxX;
    r.maxY_ = maxY;
    return r;
  }
  static constexpr RectF infinite() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return fromEdges(-inf, -inf, inf, inf);
  }
  static constexpr RectF null() { return RectF(); }

  double minX() const { return minX_; }
  double minY() const { return minY_; }
  double maxX() const { return maxX_; }
  double maxY() const { return maxY_; }
  double x() const { return minX_; }
  double y() const { return minY_; }
  double width() const { return isEmpty() ? 0 : maxX_ - minX_; }
  double height() const { return isEmpty() ? 0 : maxY_ - minY_; }
  double midX() const { return (minX_ + maxX_) / 2; }
  double midY() const { return (minY_ + maxY_) / 2; }
  PointF center() const { return {midX(), midY()}; }

  // No area (also when an edge is NaN).
  bool isEmpty() const { return !(maxX_ > minX_) || !(maxY_ > minY_); }
  // Any edge is infinite.
  bool isInfinite() const {
    return std::isinf(minX_) || std::isinf(minY_) || std::isinf(maxX_) || std::isinf(maxY_);
  }
  bool isFinite() const { return !isEmpty() && !isInfinite(); }

  RectF intersected(const RectF& other) const;
  RectF united(const RectF& other) const;
  RectF offsetBy(double dx, double dy) const { return fromEdges(minX_ + dx, minY_ + dy, maxX_ + dx, maxY_ + dy); }
  // Grows (positive) or shrinks every side.
  RectF insetBy(double dx, double dy) const;
  RectF outsetBy(double d) const { return insetBy(-d, -d); }
  // The smallest rectangle with whole-number edges that holds this one.
  RectF integral() const;
  bool contains(PointF p) const { return p.x >= minX_ && p.x < maxX_ && p.y >= minY_ && p.y < maxY_; }
  bool contains(const RectF& other) const;

  bool operator==(const RectF& o) const {
    if (isEmpty() && o.isEmpty()) return true;
    return minX_ == o.minX_ && minY_ == o.minY_ && maxX_ == o.maxX_ && maxY_ == o.maxY_;
  }

 private:
  double minX_ = 0;
  double minY_ = 0;
  double maxX_ = 0;
  double maxY_ = 0;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Counter-clockwise in the y-up plane (clockwise on screen for negative angles).
  static AffineTransform rotation(double radians);

  // This transform followed by `next`.
  AffineTransform then(const AffineTransform& next) const;
  std::optional<AffineTransform> inverted() const;
  PointF map(PointF p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The bounding box of the mapped rectangle; infinite stays infinite unless
  // the transform keeps the axes.
  RectF mapRect(const RectF& r) const;

  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  bool isTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }
  bool isIntegerTranslation() const {
    return isTranslation() && tx == std::floor(tx) && ty == std::floor(ty);
  }
  bool keepsAxes() const { return b == 0 && c == 0; }
  bool isFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(tx) && std::isfinite(ty);
  }
  bool operator==(const AffineTransform&) const = default;
};

// sRGB components with straight alpha, each 0 to 1.
struct PictureColor {
  double r = 0, g = 0, b = 0, a = 0;
  static constexpr PictureColor clear() { return {0, 0, 0, 0}; }
  static constexpr PictureColor black() { return {0, 0, 0, 1}; }
  static constexpr PictureColor white() { return {1, 1, 1, 1}; }
  bool operator==(const PictureColor&) const = default;
};

}  // namespace pellavo
