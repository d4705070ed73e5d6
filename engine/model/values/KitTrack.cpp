/*
 * Names the easing curves and computes them. The names and the enum share one order, and both
 * conversions rely on it.
 */
#include "engine/model/values/KitTrack.h"

#include <array>
#include <cmath>
#include <numbers>

namespace pellavo {
namespace {

// Entry i names the Ease with value i; reordering one side alone would change what stored names
// mean.
constexpr std::array<const char*, 10> kEaseNames = {
    "linear", "in", "out", "inOut", "back", "hold", "expoIn", "expoOut", "sine", "elastic"};

}  // namespace

QString KitTrack::toString(Ease ease) {
  return QString::fromLatin1(kEaseNames[static_cast<size_t>(ease)]);
}

std::optional<KitTrack::Ease> KitTrack::easeFromString(QStringView name) {
  for (size_t i = 0; i < kEaseNames.size(); ++i)
    if (name == QLatin1String(kEaseNames[i])) return static_cast<Ease>(i);
  return std::nullopt;
}

double KitTrack::apply(Ease ease, double u) {
  using std::numbers::pi;
  switch (ease) {
    case Ease::linear: return u;
    case Ease::in: return u * u * u;
    case Ease::out: return 1 - std::pow(1 - u, 3);
    case Ease::inOut: return u * u * (3 - 2 * u);
    // Starts at 1 - 2.4 + 1.4 = 0 and overshoots: u = 0.5 gives 1 - 0.3 + 0.35 = 1.05.
    case Ease::back: return 1 + 2.4 * std::pow(u - 1, 3) + 1.4 * std::pow(u - 1, 2);
    case Ease::hold: return 0;
    // Pinned at 0, because the formula alone would give 2^-10 there.
    case Ease::expoIn: return u <= 0 ? 0 : std::pow(2.0, 10 * (u - 1));
    case Ease::expoOut: return u >= 1 ? 1 : 1 - std::pow(2.0, -10 * u);
    case Ease::sine: return 0.5 - 0.5 * std::cos(pi * u);
    case Ease::elastic:
      if (u <= 0) return 0;
      if (u >= 1) return 1;
      // At u = 0.5 this is 2^-5 * 0.5 + 1, about 1.016.
      return std::pow(2.0, -10 * u) * std::sin((10 * u - 0.75) * 2 * pi / 3) + 1;
  }
  return u;
}

}  // namespace pellavo
