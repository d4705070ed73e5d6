/*
 * Holds the painter and paint state of a canvas script, and paints shadows, which QPainter does
 * not offer. The constructor sets the transform from script space to pixels; the path is stored in
 * pixels and mapped back by userPath when it is needed. With a shadow set, draw runs the operation
 * twice, first into a small alpha layer that is blurred, tinted and placed at an offset, then on
 * the picture itself. An operation must therefore give the same result each time and paint on the
 * painter it is handed.
 */
#include "kits/overlays/canvas/CanvasDrawing.h"

#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

// One horizontal and one vertical box pass of radius r over an 8-bit alpha
// picture, with edges treated as transparent.
void boxBlur(QImage& alpha, int r) {
  if (r <= 0) return;
  const int w = alpha.width();
  const int h = alpha.height();
  const int div = 2 * r + 1;
  std::vector<uint8_t> line(static_cast<size_t>(std::max(w, h)));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = alpha.scanLine(y);
    // The loop overwrites the row while the window still has to subtract old values, so it reads
    // from a copy.
    std::memcpy(line.data(), row, static_cast<size_t>(w));
    int sum = 0;
    // The window for x = 0 holds pixels 0 to r. The divisor stays 2r + 1 at the edges, which is
    // what fades them: with r = 1, the row 90 90 90 becomes 60 90 60.
    for (int i = 0; i <= r && i < w; ++i) sum += line[static_cast<size_t>(i)];
    for (int x = 0; x < w; ++x) {
      row[x] = static_cast<uint8_t>(sum / div);
      const int add = x + r + 1;
      const int sub = x - r;
      if (add < w) sum += line[static_cast<size_t>(add)];
      if (sub >= 0) sum -= line[static_cast<size_t>(sub)];
    }
  }
  const qsizetype stride = alpha.bytesPerLine();
  uint8_t* base = alpha.bits();
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) line[static_cast<size_t>(y)] = base[y * stride + x];
    int sum = 0;
    for (int i = 0; i <= r && i < h; ++i) sum += line[static_cast<size_t>(i)];
    for (int y = 0; y < h; ++y) {
      base[y * stride + x] = static_cast<uint8_t>(sum / div);
      const int add = y + r + 1;
      const int sub = y - r;
      if (add < h) sum += line[static_cast<size_t>(add)];
      if (sub >= 0) sum -= line[static_cast<size_t>(sub)];
    }
  }
}

}  // namespace

CanvasDrawing::CanvasDrawing(QImage& target, double s, const QRectF& rect) : image(target), scale(s) {
  painter.begin(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The later call acts on points first: with scale 2 and a rect starting at x 10, script x 15
  // lands on pixel 10.
  painter.scale(scale, scale);
  painter.translate(-rect.x(), -rect.y());
}

CanvasDrawing::~CanvasDrawing() {
  if (painter.isActive()) painter.end();
}

void CanvasDrawing::save() {
  // A script looping on save would otherwise pile up painter states until
  // its time runs out; deeper saves are counted and matched, not kept.
  if (saved_.size() >= kMaxSavedStates) {
    ++unkept_;
    return;
  }
  painter.save();
  // saved_ and the painter's own stack grow and shrink together, so one restore always undoes the
  // same save in both.
  saved_.push_back(paint);
}

void CanvasDrawing::restore() {
  // Uncounted-for saves are the innermost ones, so they are matched first: after 514 saves the
  // first two restores only count down.
  if (unkept_ > 0) {
    --unkept_;
    return;
  }
  if (saved_.empty()) return;
  painter.restore();
  paint = saved_.back();
  saved_.pop_back();
}

QPainterPath CanvasDrawing::userPath() const {
  bool invertible = false;
  const QTransform inverse = painter.worldTransform().inverted(&invertible);
  if (!invertible) return {};
  return inverse.map(path);
}

void CanvasDrawing::addUserPath(const QPainterPath& user) { path.addPath(painter.worldTransform().map(user)); }

void CanvasDrawing::draw(const std::function<void(QPainter&)>& op, const QRectF& userBounds) {
  if (paint.shadow.active()) drawShadow(op, userBounds);
  op(painter);
}

void CanvasDrawing::drawShadow(const std::function<void(QPainter&)>& op, const QRectF& userBounds) {
  const CanvasShadow& sh = paint.shadow;
  const double sigma = sh.blur / 2;
  // Large blurs are worked out on a smaller layer to save time. A blur of 20 gives sigma 10 and k
  // 4, so the layer is blurred with sigma 2.5.
  const int k = sigma >= 8 ? 4 : (sigma >= 3 ? 2 : 1);
  const double margin = std::ceil(3 * sigma) + 2;
  const QRectF imageRect(0, 0, image.width(), image.height());
  // What the op touches, then what its shadow may reach inside the picture.
  QRectF touched = userBounds.isEmpty() ? imageRect.translated(-sh.dx, -sh.dy)
                                        : painter.worldTransform().mapRect(userBounds);
  touched.adjust(-margin, -margin, margin, margin);
  const QRectF reach = touched.translated(sh.dx, sh.dy) & imageRect.adjusted(-margin, -margin, margin, margin);
  if (reach.isEmpty()) return;
  // Moves back from where the shadow falls to where the shape casting it lies, since the layer is
  // painted without the offset.
  const QRectF area = reach.translated(-sh.dx, -sh.dy);
  const QRect cells(QPoint(int(std::floor(area.x() / k)), int(std::floor(area.y() / k))),
                    QPoint(int(std::ceil(area.right() / k)), int(std::ceil(area.bottom() / k))));
  // Checked before the layer is allocated, so extreme bounds cost no memory.
  if (cells.width() <= 0 || cells.height() <= 0 || cells.width() > 20000 || cells.height() > 20000) return;

  QImage layer(cells.size(), QImage::Format_Alpha8);
  layer.fill(0);
  {
    QPainter lp(&layer);
    lp.setRenderHints(painter.renderHints());
    // Read from left to right: script space to pixels, then to the layer's corner, then shrunk by
    // k. Opacity and clip are not copied, as they take effect once when the tinted layer is drawn.
    lp.setTransform(painter.worldTransform() * QTransform::fromTranslate(-cells.x() * k, -cells.y() * k) *
                    QTransform::fromScale(1.0 / k, 1.0 / k));
    op(lp);
  }
  const double layerSigma = sigma / k;
  // Three box passes of width d have a variance of (d * d - 1) / 4 together. Setting that equal to
  // sigma squared gives d, and the radius is (d - 1) / 2: sigma 2.5 gives d 5.1 and radius 2.
  const int radius = int(std::lround((std::sqrt(4 * layerSigma * layerSigma + 1) - 1) / 2));
  for (int pass = 0; pass < 3; ++pass) boxBlur(layer, radius);

  QImage tinted(layer.size(), QImage::Format_ARGB32_Premultiplied);
  const QRgb color = sh.color.rgba();
  const int ca = qAlpha(color);
  for (int y = 0; y < layer.height(); ++y) {
    const uint8_t* a = layer.constScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
    for (int x = 0; x < layer.width(); ++x) {
      const int alpha = a[x] * ca / 255;
      out[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), alpha));
    }
  }
  painter.save();
  // The target rectangle is already in pixels, so the script's transform must not act on it again.
  // The clip and opacity stay in force.
  painter.resetTransform();
  painter.drawImage(QRectF(cells.x() * k + sh.dx, cells.y() * k + sh.dy, cells.width() * k, cells.height() * k),
                    tinted);
  painter.restore();
}

}  // namespace pellavo
