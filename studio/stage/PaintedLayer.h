#pragma once
// A see-through child that paints with a function and lets the pointer pass:
// frames, corners and badges drawn over other children (a picture view paints
// over its parent, so what lies on top of it must be a child above it).

#include <QPainter>
#include <QPainterPath>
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

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_(p, QRectF(rect()));
  }

 private:
  std::function<void(QPainter&, const QRectF&)> paint_;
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
