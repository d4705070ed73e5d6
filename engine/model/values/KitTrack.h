#pragma once
// The easing curves that layer keyframes share with kit animation tracks, and
// the track value itself (keys in time order). Only the curves and the value
// live here, beside the scene model; sampling and the document readers belong
// to kits/moments/ and include this.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace pellavo {

struct KitTrack {
  // Order and names are those kit documents and scene keyframes store.
  enum class Ease { linear, in, out, inOut, back, hold, expoIn, expoOut, sine, elastic };

  struct Key {
    double t = 0;
    double v = 0;
    Ease ease = Ease::linear;  // shapes the move from the previous key into this one
    bool operator==(const Key&) const = default;
  };
  std::vector<Key> keys;  // non-decreasing t
  bool operator==(const KitTrack&) const = default;

  static QString toString(Ease ease);
  // Unknown text gives none; callers decide what that means (keyframes read it as linear).
  static std::optional<Ease> easeFromString(QStringView name);
  // The eased progress for u in 0...1 (other u are passed through the same formulas).
  static double apply(Ease ease, double u);
};

}  // namespace pellavo
