#pragma once
// The red "on screen" badge.

#include <QWidget>

namespace pellavo {

class OnAirPill : public QWidget {
  Q_OBJECT
 public:
  explicit OnAirPill(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace pellavo
