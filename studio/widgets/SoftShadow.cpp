/*
 * Turns a path into a tinted, blurred image and lays it down through a painter. paintSoftShadow
 * moves the shape, works out how many pixels a point covers and asks blurredShape for the layer.
 * blurredShape rasterises the coverage, blurs it in two one-dimensional passes and tints it last.
 * Sizes passed in are points; inside blurredShape the work is in pixels, and the origin goes back
 * in points.
 */
#include "studio/widgets/SoftShadow.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::look {
namespace {

// One pass of a separable Gaussian over a coverage plane, along its rows or
// its columns; beyond the edges the plane reads as empty.
void gaussianPassOfShadow(std::vector<float>& plane, int width, int height, bool alongRows,
                          const std::vector<float>& kernel) {
  const int reach = int(kernel.size()) / 2;
  const int length = alongRows ? width : height;
  const int lines = alongRows ? height : width;
  // Sums go to a separate line first: written straight back, a blurred sample would be read again
  // by its next neighbours.
  std::vector<float> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    const auto at = [&](int i) -> float& {
      return alongRows ? plane[size_t(l) * size_t(width) + size_t(i)] : plane[size_t(i) * size_t(width) + size_t(l)];
    };
    for (int i = 0; i < length; ++i) {
      float sum = 0;
      for (int k = -reach; k <= reach; ++k) {
        const int j = i + k;
        if (j >= 0 && j < length) sum += at(j) * kernel[size_t(k + reach)];
      }
      line[size_t(i)] = sum;
    }
    for (int i = 0; i < length; ++i) at(i) = line[size_t(i)];
  }
}

}  // namespace

QImage blurredShape(const QPainterPath& shape, const QColor& color, double radius, double scale, QPointF* origin) {
  const double sigma = std::max(0.0, radius) / 2 * scale;  // pixels
  // Three sigmas hold nearly all of a Gaussian. Radius 4 at scale 2 gives sigma 4 and reach 12
  // pixels, or 6 points.
  const int reach = int(std::ceil(3 * sigma));
  const QRectF bounds = shape.boundingRect();
  // Floor here and ceil below keep partly covered edge pixels. With that reach, a shape from 0 to
  // 10 points starts at pixel -12 and gets a width of 20 + 12 + 12 + 1 = 45.
  const QPoint corner(int(std::floor(bounds.left() * scale)) - reach, int(std::floor(bounds.top() * scale)) - reach);
  const int width = int(std::ceil(bounds.right() * scale)) + reach - corner.x() + 1;
  const int height = int(std::ceil(bounds.bottom() * scale)) + reach - corner.y() + 1;
  // Set before the empty check, so the origin is written even when a null image is returned.
  if (origin) *origin = QPointF(corner) / scale;
  if (bounds.isEmpty() || width <= 0 || height <= 0) return {};

  QImage coverage(width, height, QImage::Format_Alpha8);
  coverage.fill(0);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter p(&coverage);
    p.setRenderHint(QPainter::Antialiasing);
    // The later scale acts on the path first, so this shift is in pixels.
    p.translate(-QPointF(corner));
    p.scale(scale, scale);
    p.fillPath(shape, Qt::black);
  }
  std::vector<float> plane(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const uchar* row = coverage.constScanLine(y);
    for (int x = 0; x < width; ++x) plane[size_t(y) * size_t(width) + size_t(x)] = row[x] / 255.0f;
  }
  if (reach > 0) {
    std::vector<float> kernel(size_t(2 * reach + 1));
    float total = 0;
    for (int k = -reach; k <= reach; ++k) total += kernel[size_t(k + reach)] = float(std::exp(-k * k / (2 * sigma * sigma)));
    // Weights adding up to 1 keep the inside of a large shape at full coverage.
    for (float& w : kernel) w /= total;
    gaussianPassOfShadow(plane, width, height, true, kernel);
    gaussianPassOfShadow(plane, width, height, false, kernel);
  }

  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  const float r = color.redF(), g = color.greenF(), b = color.blueF(), a = color.alphaF();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const float alpha = std::clamp(plane[size_t(y) * size_t(width) + size_t(x)] * a, 0.0f, 1.0f);
      // The format is premultiplied, so each channel carries the alpha: full red at alpha 0.5 is
      // stored as 128, not 255.
      const auto channel = [alpha](float c) { return int(std::lround(c * alpha * 255)); };
      row[x] = qRgba(channel(r), channel(g), channel(b), int(std::lround(alpha * 255)));
    }
  }
  out.setDevicePixelRatio(scale);
  return out;
}

void paintSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset) {
  if (color.alpha() == 0 || shape.isEmpty()) return;
  const QPainterPath moved = shape.translated(offset);
  if (radius < 0.05) {
    painter.fillPath(moved, color);
    return;
  }
  // Blur at the pixels the painter finally lands on, so a scaled or
  // high-density view gets a shadow as fine as its shapes.
  const QTransform& world = painter.worldTransform();
  // The root of the determinant is the mean zoom: pixel ratio 2 under a zoom of 1.5 gives 3. Below
  // 1 the layer stays at one pixel a point.
  const double scale = std::max(1.0, (painter.device() ? painter.device()->devicePixelRatioF() : 1.0) *
                                         std::sqrt(std::abs(world.determinant())));
  QPointF origin;
  const QImage layer = blurredShape(moved, color, radius, scale, &origin);
  if (layer.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(origin, QSizeF(layer.width() / scale, layer.height() / scale)), layer);
  painter.restore();
}

}  // namespace pellavo::look
