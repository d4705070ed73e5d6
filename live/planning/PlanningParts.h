#pragma once
// Stream planning joined to the studio: the plan strip and plan sheet in the
// go-live window, and the plans store's hooks to the go-live engine, the
// reminder panels, YouTube and the main window.

#include "platforms/feeds/PlanYouTube.h"
#include "live/planning/PlanSheet.h"
#include "live/window/LiveCenterView.h"
#include "support/UnsetNames.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace pellavo {

class LiveCenter;
class PlanPanel;
class StreamPlans;

// What the plan views ask of the guests and the account.
struct PlanningServices {
  // Made afresh for each sheet: the account may have signed in meanwhile.
  std::function<PlanSheet::Services()> sheet;
  // The invitation link of a guest room the guest service still holds.
  std::function<std::optional<QUrl>(const QString& room)> guestLink;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const { return unsetNames({{"sheet", bool(sheet)}, {"guestLink", bool(guestLink)}}); }
};

// The plan strip above the destination strip and the plan sheets, over the engine's plans.
void addPlanningParts(LiveCenterView::Parts& parts, LiveCenter& lc, PlanningServices services = {});

// The store's YouTube calls through the engine's YouTube account.
PlanYouTube planYouTubeFor(LiveCenter& lc);

// Fills the hooks of the engine's plans and starts them: reminders, the studio's
// `panels`, the start of a plan through the engine. `playSound` sounds a due
// reminder.
void installStudioPlans(LiveCenter& lc, PlanPanel& panels, std::function<void()> playSound);

// The studio's main window, raised and activated.
void bringStudioForward();

}  // namespace pellavo
