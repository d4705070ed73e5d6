#pragma once
// A source's power key: a 28-point round button, green while on, raised while
// off. A click asks `set` for the opposite state; a disabled key still shows
// its state and ignores clicks.

#include "studio/widgets/PressButton.h"

#include <functional>

namespace pellavo {

class PowerButton : public PressButton {
  Q_OBJECT
 public:
  PowerButton(bool on, bool enabled, std::function<void(bool)> set, QWidget* parent = nullptr);
  void setState(bool on, bool enabled);
  bool isOn() const { return on_; }
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  void retext();
  bool on_;
  std::function<void(bool)> set_;
};

}  // namespace pellavo
