#pragma once
// The switch that turns every camera off. It shows the state it is given; a
// click asks for the other state (the page hands that to the switcher).

#include "studio/widgets/PressButton.h"

namespace pellavo {

class CameraSwitch : public PressButton {
  Q_OBJECT
 public:
  explicit CameraSwitch(QWidget* parent = nullptr);
  bool camerasOff() const { return off_; }
  void setCamerasOff(bool off);
  QSize sizeHint() const override { return {36, 26}; }

 signals:
  void camerasOffRequested(bool off);

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  void updateTexts();
  bool off_ = false;
};

}  // namespace pellavo
