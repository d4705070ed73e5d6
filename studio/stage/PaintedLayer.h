#pragma once
// A see-through child that paints with a function and lets the pointer pass:
// frames, corners and badges drawn over other children (a picture view paints
// over its parent, so what lies on top of it must be a child above it).

#include "platform/gfx/LookCheck.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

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
      QPainter c(&cache_);
      c.setRenderHint(QPainter::Antialiasing);
      paint_(c, QRectF(rect()));
    }
    const QRect dirty = event->rect();
    p.drawPixmap(dirty, cache_,
                 QRectF(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio, dirty.height() * ratio).toRect());
  }

 private:
  std::function<void(QPainter&, const QRectF&)> paint_;
  std::function<QString()> key_;
  QString cacheKey_;
  QPixmap cache_;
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
