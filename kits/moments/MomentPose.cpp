/*
 * Fades and adjusts one sampled pose: scaled() pulls it toward rest by a strength s, and modded()
 * multiplies its values by per-track factors and caps the results. Both return a changed copy and
 * leave the pose itself alone.
 */
#include "kits/moments/Moment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo {

Moment::Pose Moment::Pose::scaled(double s) const {
  if (s >= 0.999) return *this;
  Pose p = *this;
  // Zoom rests at 1, not 0, so just its excess is scaled: zoom 1.4 at s = 0.5 gives 1.2.
  p.zoom = (zoom - 1) * s + 1;
  p.shake *= s;
  p.rotate *= s;
  p.gray *= s;
  p.flash *= s;
  p.split *= s;
  p.vignette *= s;
  p.bars *= s;
  p.stampAlpha *= s;
  p.dim *= s;
  p.blur *= s;
  p.fx *= s;
  p.tint[3] = static_cast<float>(tint[3] * s);
  p.freeze = freeze && s > 0.5;
  p.censor = censor && s > 0.5;
  return p;
}

Moment::Pose Moment::Pose::modded(const MomentMods& mods) const {
  const auto m = [&](const char* name) {
    const auto it = mods.tracks.find(QString::fromLatin1(name));
    return it == mods.tracks.end() ? 1.0 : it->second;
  };
  Pose p = *this;
  p.zoom = std::clamp((zoom - 1) * m("zoom") + 1, 1.0, 4.0);
  p.shake = std::min(shake * m("shake"), 120.0);
  p.rotate = std::clamp(rotate * m("rotate"), -std::numbers::pi / 2, std::numbers::pi / 2);
  p.gray = std::min(gray * m("gray"), 1.0);
  if (mods.tint) {
    p.tint[0] = (*mods.tint)[0];
    p.tint[1] = (*mods.tint)[1];
    p.tint[2] = (*mods.tint)[2];
  }
  p.tint[3] = static_cast<float>(std::min(tint[3] * m("tintAmount"), 1.0));
  // Unlike the other values, flash can be lowered by its factor but not raised: a factor of 2
  // leaves it as it is.
  p.flash = std::min(flash, flash * m("flash"));
  p.split = std::min(split * m("split"), 60.0);
  p.vignette = std::min(vignette * m("vignette"), 1.0);
  p.bars = std::min(bars * m("bars"), 1.0);
  p.dim = std::min(dim * m("dim"), 0.9);
  p.blur = std::min(blur * m("blur"), 80.0);
  p.stampAlpha = std::min(stampAlpha * m("textAlpha"), 1.0);
  p.stampScale = std::clamp(stampScale * m("textScale"), 0.2, 3.0);
  p.fx = std::min(fx * m("shader.amount"), 1.0);
  return p;
}

}  // namespace pellavo
