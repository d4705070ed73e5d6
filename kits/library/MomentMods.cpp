/*
 * Folds the drives of a moment's settings into one set of modifiers. A drive takes its number from
 * its setting's slot in the set vector, then either replaces a colour or multiplies a factor.
 * Factors start at 1, so several settings on one target multiply together, while for a colour the
 * last setting in order wins. The per-part getters then join the entry for all parts with the
 * part's own.
 */
#include "kits/library/MomentMods.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

std::optional<MomentMods> MomentMods::make(const std::vector<KitSetting>& settings, const std::vector<float>& given) {
  if (std::none_of(settings.begin(), settings.end(), [](const KitSetting& s) { return !s.drives.empty(); }))
    return std::nullopt;
  std::vector<float> vector = given;
  if (vector.size() < 16) {
    const KitSet defaults = KitSetting::shaderValues(settings, {});
    vector.assign(defaults.begin(), defaults.end());
  }
  MomentMods out;
  for (const KitSetting& s : settings) {
    if (s.drives.empty() || s.slot < 0 || s.slot + s.slotCount() > 16) continue;
    // The min keeps the two neighbour reads inside the vector for a one-number setting in slot 15,
    // where the three reads would otherwise reach 17.
    const RGB color{vector[s.slot], vector[std::min(s.slot + 1, 15)], vector[std::min(s.slot + 2, 15)]};
    const double value = vector[s.slot];
    for (const KitDrive& d : s.drives) {
      double raw = value;
      if (d.values && !d.values->empty()) {
        const double r = std::round(value);
        const auto last = static_cast<long long>(d.values->size()) - 1;
        // A choice's number is its option index: with three factors, 1.6 rounds to option 2, 7 is
        // held at 2 and -3 at 0. The inner clamp keeps the integer cast in range; NaN and infinity
        // take option 0.
        const long long i = std::isfinite(r) ? std::clamp(static_cast<long long>(std::clamp(r, -1e9, 1e9)), 0LL, last) : 0;
        raw = (*d.values)[static_cast<size_t>(i)];
      }
      if (d.target == QLatin1String("tint")) {
        out.tint = color;
        continue;
      }
      // std::clamp would pass NaN through, so NaN becomes 0 first. Infinity ends at 4 and a
      // negative number at 0.
      const double factor = std::isnan(raw) ? 0 : std::clamp(raw, 0.0, 4.0);
      if (d.target == QLatin1String("text.color")) {
        out.textColor = color;
      } else if (d.target == QLatin1String("text.outline")) {
        out.textOutline = color;
      } else if (d.target == QLatin1String("voice.pitch")) {
        out.pitch *= factor;
      } else if (d.target == QLatin1String("voice.robot")) {
        out.robot *= factor;
      } else if (d.target == QLatin1String("voice.echo")) {
        out.echo *= factor;
      } else if (const auto t = KitDrive::parseTarget(d.target)) {
        auto& parts = t->group == QLatin1String("emitters") ? out.emitters : out.sprites;
        Part& part = parts[t->index.value_or(-1)];
        const QString& p = t->property;
        if (p == QLatin1String("rate")) part.rate *= factor;
        else if (p == QLatin1String("size")) part.size *= factor;
        else if (p == QLatin1String("speed")) part.speed *= factor;
        else if (p == QLatin1String("gravity")) part.gravity *= factor;
        else if (p == QLatin1String("spin")) part.spin *= factor;
        else if (p == QLatin1String("opacity")) part.opacity *= factor;
        else part.tint = color;
      } else {
        auto [it, inserted] = out.tracks.try_emplace(d.target, 1.0);
        it->second *= factor;
      }
    }
  }
  return out;
}

MomentMods::Part MomentMods::combined(const std::map<int, Part>& parts, int index) {
  if (parts.empty()) return {};
  Part out;
  if (auto all = parts.find(-1); all != parts.end()) out = all->second;
  // Factors multiply, so a rate of 2 for all and 0.5 here give 1, but the part's own tint replaces
  // the shared one.
  if (auto own = parts.find(index); own != parts.end()) {
    out.rate *= own->second.rate;
    out.size *= own->second.size;
    out.speed *= own->second.speed;
    out.gravity *= own->second.gravity;
    out.spin *= own->second.spin;
    out.opacity *= own->second.opacity;
    if (own->second.tint) out.tint = own->second.tint;
  }
  return out;
}

}  // namespace pellavo
