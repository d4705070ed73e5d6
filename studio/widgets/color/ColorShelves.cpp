/*
 * Finds a scene's colours by encoding it to JSON and walking the result, so no list of
 * colour-bearing fields is needed here. walkColors fills a tally keyed by 8-bit hex, and
 * gatherSceneColors ranks and cuts it. Recent colours are stored as an array of hex texts that
 * recordRecent reads, reorders and writes back whole. The presets are a fixed table parsed once.
 */
#include "studio/widgets/color/ColorShelves.h"

#include "studio/widgets/color/ColorValues.h"
#include "engine/model/SceneJson.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace pellavo {

QString shelfName(const RGBA& color) { return QLatin1Char('#') + hex6(color); }

namespace {

// {"r","g","b"} numbers with at most an "a" beside them.
std::optional<RGBA> colorObject(const QJsonObject& o) {
  // Together with the key test below, this lets only objects made of r, g, b and an optional a
  // pass as colours. Anything else is none, and walkColors then searches inside it.
  if (o.size() > 4) return std::nullopt;
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString& k = it.key();
    if (k != u"r" && k != u"g" && k != u"b" && k != u"a") return std::nullopt;
  }
  const QJsonValue r = o.value(u"r"), g = o.value(u"g"), b = o.value(u"b");
  if (!r.isDouble() || !g.isDouble() || !b.isDouble()) return std::nullopt;
  const QJsonValue a = o.value(u"a");
  // An alpha that is absent or not a number counts as opaque.
  return RGBA{r.toDouble(), g.toDouble(), b.toDouble(), a.isDouble() ? a.toDouble() : 1.0};
}

}  // namespace

void walkColors(const QJsonValue& value, QHash<QString, ColorTally>& tally, int& order) {
  if (value.isArray()) {
    for (const QJsonValue& element : value.toArray()) walkColors(element, tally, order);
    return;
  }
  if (!value.isObject()) return;
  const QJsonObject object = value.toObject();
  if (const auto color = colorObject(object)) {
    // Returns without counting. The limit lies slightly above one byte step: 0.004 × 255 = 1.02.
    if (color->a <= 0.004) return;
    const QString key = hex8(*color);
    auto it = tally.find(key);
    if (it != tally.end()) {
      ++it->count;
    } else {
      // The order number advances only for a new key, so no two entries share one.
      tally.insert(key, ColorTally{*color, 1, order});
      ++order;
    }
    return;
  }
  for (auto it = object.begin(); it != object.end(); ++it) walkColors(it.value(), tally, order);
}

std::vector<RGBA> gatherSceneColors(const StudioScene& scene, int limit) {
  // Through the scene file's own bytes: a scene that would not encode has no colours to offer.
  const auto bytes = encodeScenes({scene});
  if (!bytes.ok()) return {};
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes.value(), &error);
  if (error.error != QJsonParseError::NoError) return {};
  QHash<QString, ColorTally> tally;
  int order = 0;
  walkColors(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), tally, order);
  std::vector<ColorTally> entries(tally.begin(), tally.end());
  // QHash iterates in no fixed order, so the tie-break is needed for a repeatable result. Counts
  // 3, 1, 3 with orders 0, 1, 2 come out as orders 0, 2, 1.
  std::sort(entries.begin(), entries.end(), [](const ColorTally& a, const ColorTally& b) {
    return a.count != b.count ? a.count > b.count : a.order < b.order;
  });
  std::vector<RGBA> out;
  for (const ColorTally& e : entries) {
    if (int(out.size()) >= limit) break;
    out.push_back(e.color);
  }
  return out;
}

std::vector<RGBA> loadRecents(const Defaults& defaults) {
  std::vector<RGBA> out;
  const auto array = findSetting(defaults, keys::editorRecentColors);
  if (!array) return out;
  for (const QJsonValue& v : *array) {
    if (!v.isString()) continue;
    if (const auto c = fromHex(v.toString())) out.push_back(*c);
  }
  return out;
}

// Removes a byte-equal entry before inserting, so choosing a colour again moves it to the front.
// With ten others stored, the oldest falls off. Because the list is rewritten from what
// loadRecents could parse, unreadable texts disappear from the store here.
void recordRecent(Defaults& defaults, const RGBA& color) {
  std::vector<RGBA> list = loadRecents(defaults);
  std::erase_if(list, [&](const RGBA& c) { return byteEqual(c, color); });
  list.insert(list.begin(), color);
  if (list.size() > size_t(kRecentColorLimit)) list.resize(kRecentColorLimit);
  QJsonArray texts;
  for (const RGBA& c : list) texts.append(hex8(c));
  (void)writeSetting(defaults, keys::editorRecentColors, texts);
}

const std::vector<ShelfItem>& colorPresets() {
  static const std::vector<ShelfItem> presets = [] {
    struct Row {
      const char* name;
      const char* hex;
    };
    static constexpr Row rows[] = {
        {"Beyaz", "FFFFFF"},   {"Açık gri", "C9C9C9"},  {"Gri", "8A8A8A"},        {"Koyu gri", "4A4A4A"},
        {"Kömür", "1C1C1C"},   {"Siyah", "000000"},     {"Kırmızı", "FF453A"},    {"Turuncu", "FF9F0A"},
        {"Sarı", "FFD60A"},    {"Yeşil", "32D74B"},     {"Nane", "63E6E2"},       {"Camgöbeği", "64D2FF"},
        {"Mavi", "0A84FF"},    {"Çivit", "5E5CE6"},     {"Mor", "BF5AF2"},        {"Pembe", "FF375F"},
        {"Kahve", "AC8E68"},   {"Twitch moru", "9146FF"}, {"Kick yeşili", "53FC18"}, {"YouTube kırmızısı", "FF0000"},
    };
    std::vector<ShelfItem> items;
    // The result of fromHex is dereferenced unchecked, so each hex text in the table must be one
    // it accepts.
    for (const Row& row : rows) items.push_back({*fromHex(QString::fromLatin1(row.hex)), localized(row.name)});
    return items;
  }();
  return presets;
}

}  // namespace pellavo
