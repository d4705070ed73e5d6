#pragma once
// The easing curves that layer keyframes share with kit animation tracks.
// Only the curves live here, beside the scene model; the track runtime
// belongs to kits/ and includes this.

#include <QString>
#include <QStringView>

#include <optional>

namespace pellavo {

struct KitTrack {
  // Order and names are those kit documents and scene keyframes store.
  enum class Ease { linear, in, out, inOut, back, hold, expoIn, expoOut, sine, elastic };

  static QString toString(Ease ease);
  // Unknown text gives none; callers decide what that means (keyframes read it as linear).
  static std::optional<Ease> easeFromString(QStringView name);
  // The eased progress for u in 0...1 (other u are passed through the same formulas).
  static double apply(Ease ease, double u);
};

}  // namespace pellavo
