#include "app/StudioPlans.h"

#include "audio/sfx/SystemSound.h"
#include "live/desk/DeskParts.h"
#include "live/feeds/StreamPlans.h"
#include "live/planning/PlanningParts.h"
#include "live/window/LivePage.h"

namespace pellavo {

void StudioPlans::loadDemo() { StreamPlans::shared().demo(false); }

void StudioPlans::start() {
  installStudioPlans([] { (void)SystemSound::shared().play(QStringLiteral("Glass")); });
}

void installStudioLiveParts() {
  setLivePartsHook([](LiveCenterView::Parts& parts, Switcher* sw, std::function<LiveCenterView*()> view) {
    addDeskParts(parts, sw, std::move(view));
    addPlanningParts(parts);
  });
}

}  // namespace pellavo
