#pragma once
// Tracked face and hand values handed to kit shaders, with presence weights
// and up to three past frames. Points are fractions of the picture, (0, 0) at
// the top left and y downwards; the defaults are the neutral record used
// where nothing is tracked.

#include "platform/picture/Picture.h"

#include <optional>
#include <vector>

namespace pellavo {

struct KitMore {
  struct Point {
    float x = 0, y = 0;
  };
  Point eyeL{0.44f, 0.42f}, eyeR{0.56f, 0.42f};
  Point mouth{0.5f, 0.58f};
  float mouthOpen = 0;
  Point face{0.5f, 0.45f}, faceSize{0.2f, 0.36f};
  float faceOn = 0;
  Point hand1{0.3f, 0.8f}, hand2{0.7f, 0.8f};
  Point tip1{0.3f, 0.7f}, tip2{0.7f, 0.7f};
  float hand1On = 0, hand2On = 0, pinch1 = 0, pinch2 = 0;
  // The first is PAST1; a missing one stands for the current picture.
  std::vector<std::optional<Picture>> past{3};
};

}  // namespace pellavo
