#pragma once
// The smaller records a layer carries: its look, lens and shader effects, its
// placement in the vertical output and its keyframe animations.

#include "engine/model/Geometry.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

struct LookSettings {
  QString id;
  double amount = 0;
  bool operator==(const LookSettings&) const = default;
};

// Same shape and JSON form as LookSettings, kept a distinct type on purpose.
struct LensSettings {
  QString id;
  double amount = 0;
  bool operator==(const LensSettings&) const = default;
};

struct LayerShader {
  QString path;  // a kit shader file
  double amount = 0;
  std::optional<std::vector<double>> params;
  bool operator==(const LayerShader&) const = default;
};

struct VerticalPlacement {
  std::optional<NRect> frame;  // placed by hand in the 9:16 layout; none = derived
  std::optional<bool> hidden;  // true: left out of the vertical output
  bool operator==(const VerticalPlacement&) const = default;
};

struct LayerMotion {
  struct Key {
    double t = 0;  // seconds from the start of the animation
    double v = 0;
    std::optional<QString> ease;  // the curve on the way into this key; absent or unknown = linear
    bool operator==(const Key&) const = default;
  };
  using Track = std::optional<std::vector<Key>>;  // keys in ascending t

  std::optional<double> loop;  // cycle length; absent = last keyframe time
  Track x;        // fraction of the output width, positive to the right
  Track y;        // fraction of the output height, positive downwards
  Track scale;
  Track rotate;   // degrees, clockwise on screen
  Track opacity;

  bool operator==(const LayerMotion&) const = default;

  // `loop` when present (0 included), else the latest last-key time of the tracks, else 0.
  double duration() const;
};

// The value of a track at a time, eased into each key by that key's curve;
// `fallback` for a missing or empty track.
double keyframeValue(const LayerMotion::Track& keys, double time, double fallback);
double keyframeValue(const std::vector<LayerMotion::Key>& keys, double time, double fallback);

}  // namespace pellavo
