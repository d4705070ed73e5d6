#pragma once
// The studio's small indeterminate progress indicator: a faint full ring and
// an arc of 0.3 of it that turns once a second, in step with every other ring.

#include "studio/widgets/Palette.h"

#include <QTimer>
#include <QWidget>

namespace pellavo {

class SpinRing : public QWidget {
  Q_OBJECT
 public:
  explicit SpinRing(AdaptiveColor color = Palette::ink, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {16, 16}; }

  // Clockwise turn of the arc at `seconds`: the fractional second (keeping its sign) × 360.
  static double rotationDegrees(double seconds);
  // Draws the ring into `box` as it stands at `seconds`.
  static void paintRing(QPainter& painter, const QRectF& box, const QColor& color, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  AdaptiveColor color_;
  QTimer tick_;
};

}  // namespace pellavo
