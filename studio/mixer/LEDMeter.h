#pragma once
// The strips' level meter: LED columns (12 points for one column, 27 for two)
// padded 4 points in a dark well. The level is pulled through `db` on the
// meter clock, so a level change never rebuilds the strip.

#include "studio/widgets/MeterLEDs.h"

#include <QWidget>

#include <functional>

namespace pellavo {

class LEDMeter : public QWidget {
  Q_OBJECT
 public:
  LEDMeter(std::function<float()> db, bool active, int columns, QWidget* parent = nullptr);
  void setActive(bool active) { leds_->setActive(active); }
  MeterLEDs* leds() const { return leds_; }
  static int widthFor(int columns) { return (columns == 1 ? 12 : 27) + 8; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  MeterLEDs* leds_;
};

}  // namespace pellavo
