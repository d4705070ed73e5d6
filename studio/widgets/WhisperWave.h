#pragma once
// A row of 36 rounded bars that undulates while active and rests otherwise.
// At most 380 wide; at 140 or less there is no room for bars and nothing is drawn.

#include "studio/widgets/Palette.h"

#include <QTimer>
#include <QWidget>

#include <vector>

namespace pellavo {

class WhisperWave : public QWidget {
  Q_OBJECT
 public:
  explicit WhisperWave(AdaptiveColor color = Palette::ink, bool active = false, QWidget* parent = nullptr);
  void setActive(bool active);
  bool isActive() const { return active_; }
  QSize sizeHint() const override { return {380, 44}; }

  struct Bar {
    QRectF rect;
    double radius;
    double opacity;
  };
  static std::vector<Bar> bars(double width, double height, double seconds, bool active);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateTimer();
  AdaptiveColor color_;
  bool active_;
  QTimer tick_;
};

}  // namespace pellavo
