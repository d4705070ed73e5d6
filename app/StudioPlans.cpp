/*
 * Forwards demo loading to the shared plans store and starts planning with a callback that plays
 * the Glass sound.
 */
#include "app/StudioPlans.h"

#include "audio/sfx/SystemSound.h"
#include "live/feeds/StreamPlans.h"
#include "live/planning/PlanningParts.h"

namespace pellavo {

void StudioPlans::loadDemo() { StreamPlans::shared().demo(false); }

void StudioPlans::start() {
  installStudioPlans([] { (void)SystemSound::shared().play(QStringLiteral("Glass")); });
}

}  // namespace pellavo
