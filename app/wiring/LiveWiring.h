#pragma once
// The go-live engine joined to the studio around it (the chat hub's readers,
// moderation, the program picture for the cover, the recording), the plans
// store's start, and the go-live window's parts: the desk's and the plans',
// with the plan views' reach into the guest rooms and the account.

#include "app/shell/Neighbours.h"
#include "live/planning/PlanningParts.h"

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

// `guests`: the maker's guest service is configured (its centre and the maker's account; null: not).
void wireLiveParts(LiveCenter& center, AudioCenter& audio, LiveMeter& meter, GuestCenter* guests,
                   AccountCenter* account);

}  // namespace pellavo
