/*
 * Sets up a MeterBar as a thin bar of fixed height that stretches sideways.
 */
#include "studio/sidepanel/StageLevel.h"

#include <cmath>

namespace pellavo {

// Static, because the constructor needs this look before the MeterBar base exists. Using the
// height as minFill makes the shortest fill as wide as it is high.
MeterBarLook StageLevel::lookFor(double height) {
  MeterBarLook look;
  look.floor = -60;
  look.color = Palette::on();
  look.hotAbove = -6;
  look.adaptiveHot = Palette::warning;
  look.gradient = false;
  look.track = 0.1;
  look.minFill = height;
  look.signal = 0.02;
  look.animation = 0.06;
  return look;
}

StageLevel::StageLevel(std::function<float()> db, double height, QWidget* parent)
    : MeterBar(std::move(db), lookFor(height), parent) {
  setFixedHeight(int(std::lround(height)));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  sample();
}

}  // namespace pellavo
