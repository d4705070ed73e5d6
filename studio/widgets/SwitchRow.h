#pragma once
// An on/off option: its title at the leading edge, taking the remaining width,
// and a small switch tinted with the success colour at the trailing end.

#include <QAbstractButton>

namespace pellavo {

class SwitchRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SwitchRow(const QString& title, QWidget* parent = nullptr);
  bool isOn() const { return isChecked(); }
  QSize sizeHint() const override;
  // Where the switch is drawn; only it toggles.
  QRectF switchRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  double knob_ = 0;  // 0 off, 1 on
};

}  // namespace pellavo
