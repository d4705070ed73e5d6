#pragma once
// The "how much" popover of a processing row: title, a note and a slider over
// 0…1 between two words. The slider shows the value clamped and reports what
// the pointer sets.

#include <QWidget>

#include <functional>

namespace pellavo {

class AmountSlider;

class AmountPopover : public QWidget {
  Q_OBJECT
 public:
  AmountPopover(const QString& title, const QString& note, const QString& low, const QString& high, double value,
                std::function<void(double)> changed, QWidget* parent = nullptr);
  AmountSlider* slider() const { return slider_; }

 private:
  AmountSlider* slider_;
};

class AmountSlider : public QWidget {
  Q_OBJECT
 public:
  AmountSlider(double value, std::function<void(double)> changed, QWidget* parent = nullptr);
  // The knob's position, the value clamped to 0…1.
  double shown() const;
  void setValue(double v);
  // The value a pointer at `x` sets.
  double valueAt(double x) const;
  QSize sizeHint() const override { return {120, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  double value_;
  std::function<void(double)> changed_;
};

}  // namespace pellavo
