#pragma once
// What the editor's replays of recorded runs need from the 3D side: a
// recorded item found again (through the 3D host, whose own and registered
// items come first, then the installed interactions), the settings a scene's
// 3D layer gives its item, and the picture a replay's 3D stage last drew.

#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "platform/picture/Picture.h"
#include "engine/model/LiveBoxes.h"

#include <QString>

#include <optional>
#include <utility>

namespace pellavo::three {

struct RecordedItem {
  interaction::InteractionItem item;
  QString source;
};

class ThreeHost;

// None when neither the 3D host nor the interaction library knows the item.
std::optional<RecordedItem> resolveRecordedItem(ThreeHost& host, const QString& itemID,
                                                const std::optional<QString>& path);
// The settings of the asking layer's item as a JSON object's text; none when
// the item cannot be found.
std::optional<QString> layerSettingsJSON(ThreeHost& host, const ThreeBox& spec);
// The language recorded items speak in replays, the same as on air.
QString replayLanguage();
// The replay's last 3D frame; none for items without 3D or before a frame.
std::optional<Picture> replayThreePicture(const interaction::InteractionReplay& replay);

}  // namespace pellavo::three
