#pragma once
// Three.js backgrounds: the scene's 3D script runs in the studio's 3D host,
// which renders on its own queue; a frame here only registers the item with
// the host and takes the host's newest picture, scaled over the ground colour.

#include "kits/background/KitBackgroundItem.h"
#include "engine/model/values/KitValue.h"
#include "engine/renderer/RendererServices.h"
#include "support/UnsetNames.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

// How backgrounds reach the 3D host, which sits above the kits. The host's
// owner fills this once at start; the background library keeps it for the
// players that draw the installed backgrounds.
struct KitBackgroundThreeHost {
  // Makes the item and its script known to the host under the item's id; an
  // unchanged source changes nothing.
  std::function<void(const KitBackgroundThree&, const QString& source)> registerItem;
  QStringList unset() const { return unsetNames({{"registerItem", bool(registerItem)}}); }
};

// "#RRGGBB" of a colour, each channel × 255 cut to an integer.
QString threeColorText(const RGBA& colour);

struct KitBackgroundThreeRequest {
  RectF rect;
  double time = 0;
  RGBA base;
  RGBA accent;
  AudioBands audio;
  QVariantMap values;  // the scene background's own setting values
};

// The values the script sees: the stored ones with "base" and "accent" set to
// the two colours' texts.
KitValues kitBackgroundThreeValues(const QVariantMap& stored, const RGBA& base, const RGBA& accent);
// The host's key for one background look: a change of colour or value asks
// for another engine; the same values in another order do not.
QString kitBackgroundThreeKey(const QString& itemID, const RGBA& base, const RGBA& accent, const KitValues& values);

// The background's picture over exactly `rect`; none while the host has no
// frame yet or the item has no script (the caller draws the ground colour).
// `source` none: nothing is drawn; `host` none: the item is not registered
// (the host knows it already or draws nothing).
std::optional<Picture> drawKitBackgroundThree(const KitBackgroundItem& item, const KitBackgroundThreeRequest& request,
                                              ThreeFrameSource* source = nullptr,
                                              const KitBackgroundThreeHost* host = nullptr);

}  // namespace pellavo
