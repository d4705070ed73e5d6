#pragma once
// The go-live engine joined to the studio around it (the chat hub's readers,
// moderation, the program picture for the cover, the recording), the plans
// store's start, and the go-live window's parts: the desk's and the plans',
// with the plan views' reach into the guest rooms and the account.

#include "app/shell/Neighbours.h"
#include "live/planning/PlanningParts.h"
#include "live/window/StudioLiveWindow.h"

namespace pellavo {

class AccountCenter;
class AudioCenter;
class GuestCenter;
class LiveMeter;
class LiveCenter;
class StudioModels;

// Makes the studio's engine (models.live) with its neighbours, and names it to
// the windows and modes made over it later.
void wireLiveCenter(StudioModels& models);
// Once the application has started: the links that need the engine itself.
void wireLiveLinks(StudioModels& models);

// The plans store started before the windows with its hooks to the go-live
// engine, the reminder panels and the system sound.
class StudioPlans final : public StreamPlansModel {
 public:
  explicit StudioPlans(StudioModels& models) : models_(models) {}
  void loadDemo() override;
  void start() override;

 private:
  StudioModels& models_;
};

// A plan's invitation room goes with the plan (`guests` null: the maker's guest service is not configured).
void wireLivePlanRooms(LiveCenter& center, GuestCenter* guests);
// What every go-live window the studio makes gets: its links and the desk's,
// the plans' and the guests' parts, over the studio's models.
StudioLiveWindowServices studioLiveWindow(StudioModels& models);
// What the go-live window's plan views get: the guest rooms of `guests` and
// whether `account` is signed in (null `guests`: no guest rooms).
PlanningServices studioPlanningServices(GuestCenter* guests, AccountCenter* account);

}  // namespace pellavo
