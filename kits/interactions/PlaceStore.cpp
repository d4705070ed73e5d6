/*
 * Turns an interaction's place into JSON and back and keeps one per item in the user defaults.
 * savePlace writes what placeJson builds; loadPlace reads it through placeFromJson and hands back
 * the caller's fallback when that yields nothing. Types are checked on reading, ranges are not.
 */
#include "kits/interactions/PlaceStore.h"

#include "support/Defaults.h"
#include "support/DefaultsFrozen.h"
#include "support/SettingsKeys.h"

#include <cmath>

namespace pellavo::interaction {

InteractionPlace defaultPlace() { return InteractionPlace{QStringLiteral("right"), 0.32, 0.5, 0.035}; }

QString tallAnchor(const InteractionPlace& place) {
  return place.at.toLower().startsWith(QLatin1String("top")) ? QStringLiteral("top") : QStringLiteral("bottom");
}

QJsonObject placeJson(const InteractionPlace& p) {
  return QJsonObject{{QStringLiteral("at"), p.at}, {QStringLiteral("w"), p.w}, {QStringLiteral("h"), p.h},
                     {QStringLiteral("margin"), p.margin}};
}

std::optional<InteractionPlace> placeFromJson(const QJsonObject& o) {
  const QJsonValue a = o.value(QStringLiteral("at")), w = o.value(QStringLiteral("w")),
                   h = o.value(QStringLiteral("h")), m = o.value(QStringLiteral("margin"));
  // JSON whole numbers pass isDouble too, so a stored width of 1 is accepted.
  if (!a.isString() || !w.isDouble() || !h.isDouble() || !m.isDouble()) return std::nullopt;
  return InteractionPlace{a.toString(), w.toDouble(), h.toDouble(), m.toDouble()};
}

InteractionPlace loadPlace(const Defaults& defaults, const QString& itemID, const InteractionPlace& fallback) {
  if (auto o = findSetting(defaults, keys::interactionPlace.at(itemID)))
    if (auto p = placeFromJson(*o)) return *p;
  return fallback;
}

void savePlace(Defaults& defaults, const InteractionPlace& place, const QString& itemID) {
  // Checked before the key is touched, so a freeze also holds back the removal below.
  if (defaultsFrozen.load()) return;
  const MadeKey<QJsonObject> key = keys::interactionPlace.at(itemID);
  // JSON has no form for NaN or infinity. With the key removed, the next loadPlace gives its
  // fallback.
  if (!std::isfinite(place.w) || !std::isfinite(place.h) || !std::isfinite(place.margin)) {
    removeSetting(defaults, key);
    return;
  }
  (void)writeSetting(defaults, key, placeJson(place));
}

}  // namespace pellavo::interaction
