/*
 * Names the look categories, resolves ids to looks and holds the colour arithmetic that grades are
 * built from. Look::find asks the given LookSource for one item or for its whole list and hands
 * back a Look by value, so no look is kept here between calls. The tone functions have no state
 * and can run from any thread. Several of them measure brightness through lookLuma, and some can
 * return channels outside 0…1, which the next step has to expect.
 */
#include "vision/looks/Look.h"

#include "support/Localized.h"
#include "support/Slug.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pellavo {

const std::vector<LookCategory>& allLookCategories() {
  static const std::vector<LookCategory> all{LookCategory::cinema, LookCategory::stock, LookCategory::social,
                                             LookCategory::retro};
  return all;
}

QString lookCategoryRaw(LookCategory c) {
  switch (c) {
    case LookCategory::cinema: return QStringLiteral("cinema");
    case LookCategory::stock: return QStringLiteral("stock");
    case LookCategory::social: return QStringLiteral("social");
    case LookCategory::retro: return QStringLiteral("retro");
  }
  // Reached only when c holds a value outside the enum; the result is then a null string.
  return {};
}

QString lookCategoryLabel(LookCategory c) {
  switch (c) {
    case LookCategory::cinema: return localized("Sinema");
    case LookCategory::stock: return localized("Film");
    case LookCategory::social: return localized("Sosyal");
    case LookCategory::retro: return localized("Retro");
  }
  return {};
}

std::optional<LookCategory> lookCategoryFromRaw(const QString& raw) {
  for (LookCategory c : allLookCategories())
    if (lookCategoryRaw(c) == raw) return c;
  return std::nullopt;
}

// The titles are lookup data as well as text: find builds an id suffix from them, so changing one
// changes which look an official id reaches.
const std::vector<std::pair<QString, QString>>& Look::officialTitles() {
  static const std::vector<std::pair<QString, QString>> table{
      {"blockbuster", "Blockbuster"}, {"docu", "Belgesel"},    {"film", "Film"},
      {"vivid", QString::fromUtf8("Canlı")}, {"silver", QString::fromUtf8("Gümüş")},
      {"warm", QString::fromUtf8("Sıcak")},  {"moody", QString::fromUtf8("Loş")},
      {"nostalgia", "Nostalji"},      {"matrix", "Matrix"},       {"pastel", "Pastel"},
      {"neon", "Neon"},               {"golden", QString::fromUtf8("Altın Saat")},
      {"noir", "Noir"},               {"dream", QString::fromUtf8("Rüya")},
      {"honey", "Bal"},               {"portrait", "Portre"},     {"tungsten", "Tungsten"},
      {"super8", "Super 8"},          {"slide", "Slayt"},         {"vhs", "VHS"},
      {"calm", "Sakin"},              {"instant", QString::fromUtf8("Şipşak")}};
  return table;
}

std::optional<Look> Look::find(const LookSource& source, const QString& id) {
  if (id.startsWith(QStringLiteral("kit:"))) return source.item(id);
  const auto& table = officialTitles();
  const auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.first == id; });
  if (row == table.end()) return std::nullopt;
  // The slash makes the last id segment match as a whole: a look ending in "/oldfilm" does not
  // answer to "/film".
  const QString suffix = QLatin1Char('/') + kitSlug(row->second);
  // items() returns a vector by value that lives until the loop ends, so the match can be moved
  // out of it.
  for (Look& look : source.items())
    if (look.id.endsWith(suffix)) return std::move(look);
  return std::nullopt;
}

float lookLuma(const LookRGB& c) {
  return c[0] * kLumaWeights[0] + c[1] * kLumaWeights[1] + c[2] * kLumaWeights[2];
}

LookRGB mixColor(const LookRGB& a, const LookRGB& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Bends contrast around v, which stays fixed along with 0 and 1; v must lie below 1 because 1 - v
// divides. With p = 2 and v = 0.5, 0.25 falls to 0.125 and 0.75 rises to 0.875.
float pivotCurve(float x, float p, float v) {
  // Written so that NaN fails the comparison and becomes 0.
  x = x >= 0 ? std::min(x, 1.0f) : 0.0f;
  if (v > x) return v * std::pow(x / v, p);
  return 1 - (1 - v) * std::pow((1 - x) / (1 - v), p);
}

// Scales the distance from grey: s = 0 gives the grey of equal luma, 1 changes nothing. Luma is
// kept because the weights add up to 1.
LookRGB saturateColor(const LookRGB& c, float s) {
  const float y = lookLuma(c);
  return {y + (c[0] - y) * s, y + (c[1] - y) * s, y + (c[2] - y) * s};
}

LookRGB chromaOf(const LookRGB& c) {
  const float y = lookLuma(c);
  return {c[0] - y, c[1] - y, c[2] - y};
}

// Saturates in optical density, the negative log of linear light. The brightest channel has the
// lowest density m and stays put; for k above 1 the others get denser, so colours deepen by
// darkening.
LookRGB densitySaturate(const LookRGB& c, float k) {
  float d[3];
  for (int i = 0; i < 3; ++i) {
    const float ch = std::clamp(c[i], 0.0f, 1.0f);
    // The small offset keeps the log finite at 0. It stays in the result, so black comes out near
    // 0.029.
    d[i] = -std::log(std::pow(ch, 2.2f) + 0.0004f);
  }
  float m = d[0];
  if (d[1] < m) m = d[1];
  if (d[2] < m) m = d[2];
  LookRGB out;
  for (int i = 0; i < 3; ++i) out[i] = std::pow(std::exp(-(m + (d[i] - m) * k)), 0.45454544f);
  return out;
}

LookRGB splitTone(const LookRGB& c, const LookRGB& shadows, const LookRGB& highlights, float v) {
  const float y = lookLuma(c);
  // The two ranges overlap by 0.2 around v, so the tints cross over softly. At v = 0.5 and y = 0.5
  // both weights are about 0.074.
  const float lo = v - 0.1f, hi = v + 0.1f;
  float s = y / hi;
  s = s >= 0 ? std::min(s, 1.0f) : 0.0f;
  const float wS = 1 - (3 - 2 * s) * s * s;
  float h = (y - lo) / (1 - lo);
  h = h >= 0 ? std::min(h, 1.0f) : 0.0f;
  const float wH = (3 - 2 * h) * h * h;
  // Only the tints' chroma is added, whose weighted sum is zero, so the luma of c does not move.
  const LookRGB cs = chromaOf(shadows), ch = chromaOf(highlights);
  return {c[0] + cs[0] * wS + ch[0] * wH, c[1] + cs[1] * wS + ch[1] * wH, c[2] + cs[2] * wS + ch[2] * wH};
}

// Lifts the midtones for p above 1 and leaves 0 and 1 in place: with p = 2, 0.5 becomes 0.75. The
// clamp keeps the base of pow from going negative.
LookRGB shoulderCurve(const LookRGB& c, float p) {
  LookRGB out;
  for (int i = 0; i < 3; ++i) out[i] = 1 - std::pow(1 - std::clamp(c[i], 0.0f, 1.0f), p);
  return out;
}

LookRGB liftBlacks(const LookRGB& c, float l) {
  return {c[0] * (1 - l) + l, c[1] * (1 - l) + l, c[2] * (1 - l) + l};
}

}  // namespace pellavo
