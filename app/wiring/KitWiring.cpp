#include "app/wiring/KitWiring.h"

#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundFastPath.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/lens/KitLensItem.h"
#include "kits/lens/LensTrack.h"
#include "kits/overlays/interactions/lab/FocusLab.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "kits/scenes/KitSceneServices.h"
#include "kits/shader/KitShader.h"
#include "studio/compositor/lab/LabBackgrounds.h"

namespace pellavo {

void wireKits() {
  // Kit scenes added from packages name shaders and background kits that must still read here.
  KitSceneServices::install({[](const QString& path) { return KitShader::load(path) != nullptr; },
                             [](const QString& path) -> std::optional<KitSceneBackgroundItem> {
                               const auto item = KitBackgroundItem::loadPath(path);
                               if (!item) return std::nullopt;
                               return KitSceneBackgroundItem{item->base, item->accent, item->speed, item->settings,
                                                             item->assets};
                             }});
  // Kit previews track their placeholder people with the lens tracker.
  KitPreviewServices::shared().lensTrack = [](const PixelBufferRef& picture, const LensTrack::Wants& wants,
                                              const std::vector<KitMore::Point>& previous) {
    return LensTrack::still(picture, wants, previous);
  };
  KitPreviewServices::shared().lensMask = [](const PixelBuffer& buffer, const RectF& rect) {
    return lensPersonMask(buffer, rect);
  };
  KitPreviewServices::shared().bodyMore = [](const PixelBufferRef& picture,
                                             const std::vector<KitMore::Point>& previous) -> std::optional<KitMore> {
    return LensTrack::still(picture, {true, true, false}, previous).more;
  };
  // Looks, lenses, backgrounds and interactions draw their own preview sheets.
  KitSheets::registerKinds();
  interaction::focusLabSheets().sheet = [](const interaction::InteractionItem& item, const QString& source) {
    std::vector<std::pair<QString, Picture>> frames;
    for (CaptionedPicture& frame : KitSheets::interactionSheet(item, source).pictures)
      frames.emplace_back(std::move(frame.caption), std::move(frame.picture));
    return frames;
  };
  // The engine lab's background check draws the installed pixel background kits on both paths.
  LabBackgroundServices& lab = LabBackgroundServices::shared();
  lab.plainShaderKits = [] {
    std::vector<LabBackgroundServices::Kit> kits;
    for (const auto& item : BackgroundLibrary::shared().items())
      if (item->shader && !item->mesh && !item->three) kits.push_back({item->id, item->base, item->accent});
    return kits;
  };
  lab.waitReady = [](const QString& id) {
    const auto item = BackgroundLibrary::shared().item(id);
    return item && item->shader && KitBackgroundFastPath::waitForPrograms(item->shader, kitShaderDevice());
  };
  lab.makeRuntime = [] { return std::make_shared<StudioBackgroundKits>(); };
  interaction::focusLabSheets().coverFraming = [](const InteractionPlace& place) {
    return KitSheets::interactionCoverBox(place);
  };
}

}  // namespace pellavo
