/*
 * Paints straight into the buffer's memory through a QImage wrapped around it, so a null or
 * zero-sized image leaves plain black.
 */
#include "platform/picture/ImageCover.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace pellavo {

void drawImageCovering(const QImage& image, PixelBuffer& buffer) {
  const int w = buffer.width(), h = buffer.height();
  QImage target(buffer.row(0), w, h, buffer.bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
  QPainter p(&target);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The larger ratio wins: a 400 by 300 image on 1920 by 1080 takes 4.8, not 3.6, and starts at y
  // -180.
  const double scale = std::max(double(w) / image.width(), double(h) / image.height());
  const QSizeF size(image.width() * scale, image.height() * scale);
  p.drawImage(QRectF(QPointF((w - size.width()) / 2, (h - size.height()) / 2), size), image);
}

}  // namespace pellavo
