#pragma once
// The go-live engine joined to the studio around it (the chat hub's readers,
// moderation, the program picture for the cover, the recording), the plans
// store's start, and the go-live window's parts: the desk's and the plans',
// with the plan views' reach into the guest rooms and the account.

#include "app/shell/Neighbours.h"
#include "live/planning/PlanningParts.h"
#include "live/golive/LiveValues.h"
#include "live/window/StudioLiveWindow.h"

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class AccountCenter;
class AudioCenter;
class Compositor;
class GuestCenter;
class LiveMeter;
class LiveCenter;
class StudioModels;

// The newest program picture, kept only while a broadcast starts or runs:
// the cover is taken from it, and an idle studio pays nothing for it.
class LiveCover {
 public:
  // The frame engine the pictures come from, asked whenever the keeping
  // starts or ends (the studio's: its switcher's); a new one is followed from
  // the next start on.
  using Engine = std::function<Compositor*()>;
  void setEngine(Engine engine);
  const Engine& engine() const { return engine_; }
  // Only a change of following keeps or lets go: the steps between a
  // broadcast's phases keep the one subscription.
  void follow(const LiveCenter& center);
  std::optional<ProgramPicture> newest() const;

 private:
  struct Newest;
  void keep();
  void letGo();
  Engine engine_;
  Compositor* kept_ = nullptr;  // the engine subscribed to at the last start
  std::shared_ptr<Newest> newest_;
  bool following_ = false;
};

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
