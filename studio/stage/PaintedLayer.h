#pragma once
// A see-through child that paints with a function and lets the pointer pass:
// frames, corners and badges drawn over other children (a picture view paints
// over its parent, so what lies on top of it must be a child above it).

#include "platform/gfx/LookCheck.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace pellavo {

class PaintedLayer : public QWidget {
 public:
  PaintedLayer(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

  // A layer over a live picture repaints with every new picture: with a key
  // it paints once into a picture of its own, kept until the key (or its
  // size) changes, and every repaint is a copy of that.
  void setCacheKey(std::function<QString()> key) {
    key_ = std::move(key);
    cacheKey_.clear();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    // The look check measures the words where they are drawn, not in a copy.
    if (!key_ || gfx::lookCheckDrawing()) {
      p.setRenderHint(QPainter::Antialiasing);
      paint_(p, QRectF(rect()));
      return;
    }
    const double ratio = devicePixelRatioF();
    const QString key = key_() + QStringLiteral("|%1x%2@%3").arg(width()).arg(height()).arg(ratio);
    if (key != cacheKey_) {
      cacheKey_ = key;
      cache_ = QPixmap(size() * ratio);
      cache_.setDevicePixelRatio(ratio);
      cache_.fill(Qt::transparent);
      {
        QPainter c(&cache_);
        c.setRenderHint(QPainter::Antialiasing);
        paint_(c, QRectF(rect()));
      }
      marked_ = markedTiles(cache_.toImage(), ratio);
    }
    // A frame over a picture is clear in most of its tiles, which change
    // nothing laid over it: only the marked ones are copied, in pieces short
    // enough that Qt blends them on this thread rather than waking its pool.
    for (const QRect& part : QRegion(event->rect()) & marked_)
      for (int top = part.top(); top <= part.bottom(); top += kTile) {
        const QRect piece(part.left(), top, part.width(), std::min(kTile, part.bottom() + 1 - top));
        p.drawPixmap(piece, cache_,
                     QRectF(piece.x() * ratio, piece.y() * ratio, piece.width() * ratio, piece.height() * ratio).toRect());
      }
  }

 private:
  static constexpr int kTile = 32;  // in the layer's pixels

  // The tiles of the layer holding any pixel that is not wholly clear.
  static QRegion markedTiles(const QImage& image, double ratio) {
    QRegion marked;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = int(std::ceil(pixels.width() / ratio)), h = int(std::ceil(pixels.height() / ratio));
    for (int ty = 0; ty < h; ty += kTile)
      for (int tx = 0; tx < w; tx += kTile) {
        const QRect device = QRect(int(std::floor(tx * ratio)), int(std::floor(ty * ratio)),
                                   int(std::ceil(kTile * ratio)), int(std::ceil(kTile * ratio)))
                                 .intersected(pixels.rect());
        bool any = false;
        for (int y = device.top(); y <= device.bottom() && !any; ++y) {
          const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
          for (int x = device.left(); x <= device.right() && !any; ++x) any = qAlpha(row[x]) != 0;
        }
        if (any) marked += QRect(tx, ty, kTile, kTile);
      }
    return marked;
  }

  std::function<void(QPainter&, const QRectF&)> paint_;
  std::function<QString()> key_;
  QString cacheKey_;
  QPixmap cache_;
  QRegion marked_;  // of cache_
};

// A rounded clip for a child that paints square (a picture view): its corners
// then show what lies behind, shadows included. The mask is not antialiased;
// the border drawn over the edge covers the steps.
inline QRegion roundedMask(const QSize& size, double radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
  return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace pellavo
