#pragma once
// Simulated chat for trying interactions without going live: a 64-bit
// generator that makes runs repeatable, the item's description of its fake
// audience ("sim" in the document) and the viewer events it produces.
// Plain values; one owner thread each.

#include "kits/interactions/ViewerEvent.h"

#include <QJsonValue>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace pellavo::interaction {

struct SeededRandom {
  uint64_t state = 1;

  SeededRandom() = default;
  explicit SeededRandom(uint64_t seed) : state((seed * 0x9E3779B97F4A7C15ull) | 1) {}
  static SeededRandom withState(uint64_t state) {
    SeededRandom r;
    r.state = state;
    return r;
  }
  uint64_t nextBits() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  double next() { return double(nextBits() >> 11) * 0x1.0p-53; }
};

struct SimulatorPlan {
  QStringList say;
  std::optional<QString> join;
  double rate = 3;
  double support = 0.03;
  int viewers = 30;

  bool operator==(const SimulatorPlan&) const = default;

  // The document's "sim" value (absent: the default plan).
  static SimulatorPlan parse(const std::optional<QJsonValue>& value);
};

// A two-language value {"tr": …, "en": …} in the kit language (else "tr"),
// anything else as it is.
std::optional<QJsonValue> localizedValue(const std::optional<QJsonValue>& value);

class InteractionSimulator {
 public:
  InteractionSimulator(SeededRandom rng, SimulatorPlan plan) : rng(rng), plan(std::move(plan)) {}

  SeededRandom rng;
  SimulatorPlan plan;
  QSet<qint64> joined;
  qint64 serial = 0;

  // `data`: what the script's view last published.
  ViewerEvent next(const QVariantMap& data);
  double nextDelay();

  static const QStringList& handles();  // 50 sample viewer handles
};

}  // namespace pellavo::interaction
