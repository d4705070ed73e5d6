#pragma once
// The capsule button over a hovered scene thumbnail. Drawn in the dark scheme
// whatever the window's appearance: prominent is a white capsule with dark
// text, plain a dark frosted one with white text.

#include "studio/widgets/PressButton.h"

namespace pellavo {

class CardAction : public PressButton {
  Q_OBJECT

 public:
  CardAction(QString title, QString symbol, bool prominent, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The width of the capsule holding only the symbol.
  int symbolOnlyWidth() const;
  bool prominent() const { return prominent_; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString title_;
  QString symbol_;
  bool prominent_;
};

}  // namespace pellavo
