#pragma once
// The application's filled button: an inverse-ink label on an ink rounded
// rectangle, sized by its control size.

#include <QAbstractButton>

namespace pellavo {

enum class ControlSize { mini, small, regular, large, extraLarge };

class SolidButton : public QAbstractButton {
  Q_OBJECT
 public:
  SolidButton(const QString& title, ControlSize size = ControlSize::regular, QWidget* parent = nullptr);
  void setControlSize(ControlSize size);
  ControlSize controlSize() const { return size_; }
  QSize sizeHint() const override;
  // The opacity the whole button is drawn at: 0.35 disabled, 0.78 pressed, else 1.
  double drawnOpacity() const { return isEnabled() ? opacity_ : 0.35; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  ControlSize size_;
  double opacity_ = 1;
};

}  // namespace pellavo
