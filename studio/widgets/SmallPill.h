#pragma once
// The small capsule button of lists, item pages and folding sections: an
// optional symbol and a title already in the interface's language; the
// prominent one is filled.

#include "studio/widgets/HeaderButton.h"

namespace pellavo {

class SmallPill : public HeaderButton {
  Q_OBJECT
 public:
  SmallPill(QString title, QString symbol = {}, bool prominent = false, QWidget* parent = nullptr);
};

}  // namespace pellavo
