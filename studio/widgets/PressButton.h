#pragma once
// A custom-painted button with press feedback: while pressed its label is
// scaled about the centre to `pressScale` and darkened by 0.04, both moving on
// a spring (response 0.2 s, damping 0.75). Subclasses paint the label.

#include <QAbstractButton>

namespace pellavo {

class PressButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PressButton(double pressScale, QWidget* parent = nullptr);

  bool hovered() const { return hover_; }
  // 0 off the button, 1 over it; fades between the two on the quick ease-out
  // so hover looks change softly rather than at once.
  double hoverAmount() const { return hoverAmount_; }
  // 0 at rest, 1 fully pressed (the spring may overshoot a little).
  double pressAmount() const { return press_; }

 protected:
  // Paints the label into `box` (the widget's rectangle); the painter is
  // already scaled for the press.
  virtual void paintLabel(QPainter& painter, const QRectF& box) = 0;

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void setPressTarget(bool down);
  void setHover(bool hover);

  double scale_;
  double press_ = 0;
  bool hover_ = false;
  double hoverAmount_ = 0;
};

}  // namespace pellavo
