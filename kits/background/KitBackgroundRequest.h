#pragma once
// What one background frame is asked for (its rectangle, time, sound and
// colours) and the clock the player worked out for it. Kept apart from the
// player so the drawing paths it hands these to need not know the player.

#include "platform/picture/Geometry.h"
#include "engine/model/Geometry.h"

#include <QVariantMap>

#include <array>
#include <vector>

namespace pellavo {

struct KitBackgroundRequest {
  bool clocked = false;
  std::vector<float> spectrum;
  bool lowPower = false;
  std::vector<float> settings;
  double fixedScale = 1;
  RectF rect;
  double time = 0;
  double speed = 1;
  RGBA base;
  RGBA accent;
  std::array<float, 4> bands{0, 0, 0, 0};
  float level = 0;
  float onset = 0;
  bool scaleByHeight = true;
  QVariantMap values;  // the layer's stored setting values, read by 3D scenes only
};

// The drawing's time and phase for a request.
struct KitBackgroundClock {
  double time = 0;
  double phase = 0;
};

}  // namespace pellavo
