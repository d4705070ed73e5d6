#pragma once
// The colour panel's ready colours: the colours most used in a scene, the
// recently chosen colours (kept in the settings store) and the twenty presets.

#include "engine/model/StudioScene.h"

#include <QHash>
#include <QJsonValue>
#include <QString>

#include <vector>

namespace pellavo {

class Defaults;

struct ShelfItem {
  RGBA color;
  QString name;
};

// Scene and recent colours are named "#" and their six digits; alpha is not part of the name.
QString shelfName(const RGBA& color);

// One entry of the scene-colour tally, keyed by hex8.
struct ColorTally {
  RGBA color;      // as first met
  int count = 0;
  int order = 0;   // position of first discovery
};

// The scene's colours, most used first (ties: first met first), at most
// `limit`. Every {"r","g","b"[,"a"]} object of the scene's JSON counts; one
// with alpha ≤ 0.004 does not.
std::vector<RGBA> gatherSceneColors(const StudioScene& scene, int limit);
void walkColors(const QJsonValue& value, QHash<QString, ColorTally>& tally, int& order);

inline constexpr int kRecentColorLimit = 10;
// Stored order, most recent first; texts that do not parse are dropped.
std::vector<RGBA> loadRecents(const Defaults& defaults);
// Makes `color` the most recent one (any alpha), keeping at most ten.
void recordRecent(Defaults& defaults, const RGBA& color);

// Built once; names looked up at first use.
const std::vector<ShelfItem>& colorPresets();

}  // namespace pellavo
