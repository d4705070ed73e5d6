#pragma once
// The round pin on an item that tells (and toggles) whether it is on the stage.

#include "studio/widgets/PressButton.h"

namespace pellavo {

class StagePinButton : public PressButton {
  Q_OBJECT
 public:
  explicit StagePinButton(bool on = false, QWidget* parent = nullptr);
  bool isOn() const { return on_; }
  void setOn(bool on);
  QSize sizeHint() const override { return {26, 26}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void updateTexts();
  bool on_;
};

}  // namespace pellavo
