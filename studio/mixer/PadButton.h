#pragma once
// A strip's pad: a symbol and a short title on a key, filled with `colour`
// while on and raised while off.

#include "studio/widgets/Appearance.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioMotion.h"

#include <QColor>

namespace pellavo {

class PadButton : public PressButton {
  Q_OBJECT
 public:
  PadButton(QString title, QString symbol, QColor colour, bool darkText, QWidget* parent = nullptr);
  // A shown pad turns on and off along its motion (quick unless set).
  void setOn(bool on);
  void setMotion(const Motion& motion) { motion_ = motion; }
  // 0 off … 1 on, between while it turns.
  double onAmount() const { return onAmount_; }
  void setTitle(const QString& title);
  bool isOn() const { return on_; }
  QString title() const { return title_; }
  // The colour of the content as drawn in `a`.
  QColor contentColour(Appearance a) const;
  QSize sizeHint() const override { return {64, 26}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString title_, symbol_;
  QColor colour_;
  bool darkText_;
  bool on_ = false;
  double onAmount_ = 0;
  Motion motion_ = StudioMotion::quick;
};

}  // namespace pellavo
