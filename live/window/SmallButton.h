#pragma once
// The compact labelled symbol button of the set-up cards and the cover card.

#include "studio/widgets/PressButton.h"

namespace pellavo {

class SmallButton : public PressButton {
  Q_OBJECT
 public:
  // `label` is shown as given: callers pass text already in the user's language.
  SmallButton(QString label, QString icon, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString label_;
  QString icon_;
};

}  // namespace pellavo
