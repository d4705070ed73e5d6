#pragma once
// The capsule button of a section header.

#include "studio/look/PressButton.h"

namespace pellavo {

class HeaderButton : public PressButton {
  Q_OBJECT
 public:
  HeaderButton(QString title, QString symbol = {}, bool prominent = false, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString title_;
  QString symbol_;
  bool prominent_;
};

}  // namespace pellavo
