#pragma once
// What a moment's driving settings do to it: a factor per driven track,
// replacement colours, voice factors and per-emitter and per-sprite factors.
// A factor of 1 leaves a quantity as the document wrote it, 0 switches it off.

#include "kits/library/KitSetting.h"

#include <array>
#include <map>
#include <optional>

namespace pellavo {

struct MomentMods {
  using RGB = std::array<float, 3>;

  struct Part {
    double rate = 1, size = 1, speed = 1, gravity = 1, spin = 1, opacity = 1;
    std::optional<RGB> tint;
    bool operator==(const Part&) const = default;
  };

  std::map<QString, double> tracks;
  std::optional<RGB> tint;
  std::optional<RGB> textColor;
  std::optional<RGB> textOutline;
  double pitch = 1;
  double robot = 1;
  double echo = 1;
  std::map<int, Part> emitters;  // -1: every emitter
  std::map<int, Part> sprites;   // -1: every sprite

  bool operator==(const MomentMods&) const = default;

  // None when no setting drives anything. `vector` is the moment's current
  // set vector; fewer than sixteen numbers means every setting at its default.
  static std::optional<MomentMods> make(const std::vector<KitSetting>& settings, const std::vector<float>& vector);

  // The factors of sprite `index`: the entry for all, times its own entry.
  Part sprite(int index) const { return combined(sprites, index); }
  Part emitter(int index) const { return combined(emitters, index); }

 private:
  static Part combined(const std::map<int, Part>& parts, int index);
};

}  // namespace pellavo
