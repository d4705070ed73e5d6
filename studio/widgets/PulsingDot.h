#pragma once
// A status dot that breathes while active. The widget is 2.6 × size square
// and ignores the mouse; its owner places it centred on a slot of 1.6 × size
// (size when inactive), so the halo may reach over the neighbours.

#include "studio/widgets/Palette.h"

#include <QTimer>
#include <QWidget>

namespace pellavo {

class PulsingDot : public QWidget {
  Q_OBJECT
 public:
  PulsingDot(AdaptiveColor color, double size, bool active, QWidget* parent = nullptr);
  PulsingDot(const QColor& color, double size, bool active, QWidget* parent = nullptr)
      : PulsingDot(AdaptiveColor{color.rgba(), color.rgba()}, size, active, parent) {}

  void setActive(bool active);
  bool isActive() const { return active_; }
  void setColor(AdaptiveColor color);
  double dotSize() const { return size_; }
  // The room the owner keeps in its layout.
  double layoutSlot() const { return active_ ? 1.6 * size_ : size_; }
  // Moves the dot so that it is centred on `center` (parent coordinates).
  void centerOn(QPointF center);

  // The halo at `seconds` of the shared clock: opacity and scale.
  static std::pair<double, double> haloAt(double seconds, bool reduceMotion);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateTimer();

  AdaptiveColor color_;
  double size_;
  bool active_;
  QTimer tick_;
};

}  // namespace pellavo
