#pragma once
// Stream planning joined to the studio: the plan strip and plan sheet in the
// go-live window, and the plans store's hooks to the go-live engine, the
// reminder panels, YouTube and the main window.

#include "live/feeds/PlanYouTube.h"
#include "live/window/LiveCenterView.h"

#include <functional>

namespace pellavo {

class LiveCenter;
class StreamPlans;

// The plan strip above the destination strip and the plan sheets.
void addPlanningParts(LiveCenterView::Parts& parts);

// The store's YouTube calls through the engine's YouTube account.
PlanYouTube planYouTubeFor(LiveCenter& lc);

// Fills the shared store's hooks and starts it: reminders, panels, the start
// of a plan through the engine. `playSound` sounds a due reminder.
void installStudioPlans(std::function<void()> playSound);

// The studio's main window, raised and activated.
void bringStudioForward();

}  // namespace pellavo
