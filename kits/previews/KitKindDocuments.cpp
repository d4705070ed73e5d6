#include "kits/previews/KitKindDocuments.h"

#include "kits/looks/KitLook.h"
#include "kits/previews/KitStandin.h"
#include "vision/looks/Look.h"

namespace pellavo {

const KitAssetLookup& kitAssetsOrNone(const KitAssetLookup* assets) {
  // Static, so the returned reference stays valid after the call.
  static const KitAssetLookup none = [](const QString&) -> std::optional<QString> { return std::nullopt; };
  return assets ? *assets : none;
}

double kitStandinLookCost(const KitPreviews& previews, const Look& look) {
  const Picture camera = Picture::fromImage(KitStandin::cameraFrames(previews, 0).first);
  return KitLook::frameCost(look, camera, *KitPreview::srgb());
}

}  // namespace pellavo
