#pragma once
// A number that follows a level on the meter clock: the text closure is read
// on each tick and the label repaints only when the text changes. Drawn
// right-aligned in the secondary colour with digits of equal width.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/MeterClock.h"

#include <QWidget>

#include <functional>

namespace pellavo {

class MeterLabel : public QWidget, public MeterTicking {
  Q_OBJECT
 public:
  MeterLabel(std::function<QString()> text, double px, gfx::UiWeight weight, QWidget* parent = nullptr);
  ~MeterLabel() override;

  QString shown() const { return shown_; }
  // A new text function; read at once. A new size or weight shows at the next repaint.
  void setText(std::function<QString()> text);
  void setTextSize(double px, gfx::UiWeight weight);
  int repaintsAsked() const { return repaintsAsked_; }
  void meterTick() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::function<QString()> text_;
  double px_;
  gfx::UiWeight weight_;
  QString shown_;
  int repaintsAsked_ = 0;
};

}  // namespace pellavo
