#pragma once
// What interactions add to the one box rule (`InteractionPlace`, beside the
// editor): an item's default place, the tall view's anchor, the stored form
// of a place and the streamer's own place per item in the user defaults
// ("interaction.place.<id>").

#include "engine/sceneedits/InteractionPlace.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pellavo {
class Defaults;
}

namespace pellavo::interaction {

// "right", 0.32 × 0.5, margin 0.035.
InteractionPlace defaultPlace();
// "top" for a place whose word begins with "top" in any case, else "bottom".
QString tallAnchor(const InteractionPlace& place);
// Exactly the keys "at", "w", "h" and "margin".
QJsonObject placeJson(const InteractionPlace& place);
// All four keys with the right types, else none.
std::optional<InteractionPlace> placeFromJson(const QJsonObject& object);
// The saved place of an item in `defaults`, else `fallback` (the item's own place).
InteractionPlace loadPlace(const Defaults& defaults, const QString& itemID, const InteractionPlace& fallback);
// Stores the place unless settings writes are frozen; a place that cannot be
// coded (a non-finite number) removes the key instead.
void savePlace(Defaults& defaults, const InteractionPlace& place, const QString& itemID);

}  // namespace pellavo::interaction
