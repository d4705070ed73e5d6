#pragma once
// The stage's thin level bar: green on a faint track, yellow above −6 dB,
// empty at −60 dB, full at 0 dB, at least `height` wide once it shows signal.

#include "studio/widgets/MeterBar.h"

namespace pellavo {

class StageLevel : public MeterBar {
  Q_OBJECT
 public:
  StageLevel(std::function<float()> db, double height, QWidget* parent = nullptr);
  static MeterBarLook lookFor(double height);
};

}  // namespace pellavo
