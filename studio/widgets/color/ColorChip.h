#pragma once
// The smallest colour pieces: a colour sample (over a checkerboard when it is
// translucent) and the checkerboard itself. The paint functions serve the
// panel's knobs, track and swatches, the widgets the places that want a view.

#include "engine/model/Geometry.h"

#include <QWidget>

class QPainter;

namespace pellavo {

// A colour with alpha below this shows the checkerboard behind it.
inline constexpr double kOpaqueAlpha = 0.995;

QColor toQColor(const RGBA& color);
// White, then light grey (0.78) squares of `cell`, the top-left one white.
void paintCheckerboard(QPainter& painter, const QRectF& area, double cell);
// The colour in a rounded rectangle, over a checkerboard of cell 4 when translucent.
void paintColorChip(QPainter& painter, const QRectF& box, const RGBA& color, double radius);

class ColorChip : public QWidget {
  Q_OBJECT
 public:
  ColorChip(const RGBA& color, double radius, QWidget* parent = nullptr);
  void setColor(const RGBA& color);
  RGBA color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RGBA color_;
  double radius_;
};

class Checkerboard : public QWidget {
  Q_OBJECT
 public:
  explicit Checkerboard(double cell, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double cell_;
};

}  // namespace pellavo
