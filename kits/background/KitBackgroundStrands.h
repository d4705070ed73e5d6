#pragma once
// Drawing strand backgrounds: the compiled strands (KitMeshShader) draw their
// strips into the bloom stage (GlowStage), whose light and three bloom levels
// the finishing program mixes; drawn and read back on the caller's thread.
// Internal to the background runtime.

#include "kits/background/KitBackgroundItem.h"
#include "kits/background/KitBackgroundRequest.h"

#include <memory>
#include <optional>

namespace pellavo {

class GlowStage;

// The frame of a strand item over exactly the rectangle (the ground under
// it); none when nothing can be drawn. `stage` is the item's bloom stage,
// made here on first use and kept by the caller for the next frame.
std::optional<Picture> drawKitStrands(const KitBackgroundItem& item, const KitBackgroundRequest& request,
                                      const KitBackgroundClock& clock, std::shared_ptr<GlowStage>& stage);

}  // namespace pellavo
