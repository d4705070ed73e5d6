#pragma once
// The small capsule button of lists and item pages: an optional symbol and a
// title already in the interface's language; the prominent one is filled.

#include "studio/look/PressButton.h"

namespace pellavo {

class SmallPill : public PressButton {
  Q_OBJECT
 public:
  SmallPill(QString title, QString symbol = {}, bool prominent = false, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const QString& title() const { return title_; }
  bool prominent() const { return prominent_; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString title_;
  QString symbol_;
  bool prominent_;
};

}  // namespace pellavo
