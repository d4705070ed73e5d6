#pragma once
// The models that hold the studio's state, made once by the application (and
// by the headless modes and wiring checks that need them) and handed by
// reference to whatever uses them. Their makers live in app/wiring, which
// fills the members as it wires each model's neighbours.

#include <memory>

namespace pellavo {

namespace interaction {
class InteractionCenter;
}
namespace updater {
class UpdateCenter;
}
class AgentChat;
class AgentSetup;
class AudioCenter;
class AVSyncCenter;
class CaptionDemo;
class CategoryCatalog;
class ChatDemo;
class ChatHub;
class CrashReports;
class DBusPlanNotifier;
class GuestCenter;
class GuestDoorPanel;
class LiveCenter;
class LiveMeter;
class LiveOverlay;
class LiveWidget;
class MomentCenter;
class PageCenter;
class PlanPanel;
class RecordCenter;
class ReviewCenter;
class StageChat;
class StoreCenter;
class StreamPlans;

// Owned by main for the studio's run: made in the order one needs the other
// and ended in the reverse one when main returns, after the windows, the
// switcher and the quit sequence's steps, while the application object still
// exists.
class StudioModels {
  // Declared before the references that name them and so made first and ended last.
  std::unique_ptr<AudioCenter> audio_;
  std::unique_ptr<AVSyncCenter> sync_;
  std::unique_ptr<LiveMeter> meter_;
  std::unique_ptr<ChatHub> chat_;
  std::unique_ptr<ChatDemo> demo_;
  std::unique_ptr<StageChat> stageChat_;
  std::unique_ptr<CaptionDemo> captionDemo_;
  std::unique_ptr<LiveOverlay> overlay_;
  std::unique_ptr<RecordCenter> record_;
  std::unique_ptr<MomentCenter> moments_;
  std::unique_ptr<interaction::InteractionCenter> interactions_;
  std::unique_ptr<ReviewCenter> review_;
  // The store and account group.
  std::unique_ptr<StoreCenter> store_;
  std::unique_ptr<CrashReports> crashReports_;
  std::unique_ptr<AgentChat> agentChat_;
  std::unique_ptr<DBusPlanNotifier> planNotifier_;  // the plans' reminders on the session bus
  std::unique_ptr<StreamPlans> streamPlans_;
  std::unique_ptr<CategoryCatalog> categories_;
  std::unique_ptr<updater::UpdateCenter> updates_;
  std::unique_ptr<AgentSetup> agentSetup_;

 public:
  StudioModels();
  ~StudioModels();
  StudioModels(const StudioModels&) = delete;
  StudioModels& operator=(const StudioModels&) = delete;

  // The maker's guest service is configured (by wireGuestModel).
  bool guestsOn() const;

  // The shell's neighbours over the models below, in app/wiring/ShellWiring.cpp.
  struct Held;
  Held& held() { return *held_; }

  // Made in this order by the constructor (app/wiring/ShellWiring.cpp), with
  // their neighbours by the makers of app/wiring/ModelsWiring.cpp.
  AudioCenter& audio;  // the mix, which the recording and moment centres read
  AVSyncCenter& sync;  // the clap and lip measurements, which write their delays into the mix
  LiveMeter& meter;  // the broadcast reports, counting the hub's messages
  ChatHub& chat;
  ChatDemo& demo;  // the sample chat, into the hub's feed
  StageChat& stageChat;  // the stage's list of the merged chat, which the hub fills
  CaptionDemo& captionDemo;  // the sample captions, into the caption feed
  LiveOverlay& overlay;
  RecordCenter& record;
  MomentCenter& moments;
  interaction::InteractionCenter& interactions;
  ReviewCenter& review;  // the staff review of submitted kits, which fires moments and runs interactions
  // The store and account group.
  StoreCenter& store;  // the kit store's catalogue, acquisitions and installed packages
  CrashReports& crashReports;  // the earlier runs' crash reports, offered or sent at start
  AgentChat& agentChat;  // the conversation with an outside coding agent, kept across launches
  StreamPlans& streamPlans;  // the planned streams, which the go-live engine and its windows reach
  CategoryCatalog& categories;  // the platforms' broadcast categories for the go-live window's pickers
  // The updater, made on first use: making it clears an earlier run's downloads, which a
  // headless mode must not do to a studio that runs beside it.
  updater::UpdateCenter& updates();
  AgentSetup& agentSetup;  // the outside agents found on this machine, for the agent chat and the shorts

  // Declared after the models above, which they use, and before held_: the neighbours over them end first.
  std::unique_ptr<LiveCenter> live;      // made by wireLiveCenter
  std::unique_ptr<GuestCenter> guests;   // made by wireGuests, with the maker's guest service only

  // The windows and the page kits' centre over those two, made with them and ended before them.
  std::unique_ptr<LiveWidget> liveWidget;      // the floating live window
  std::unique_ptr<PlanPanel> planPanels;       // the stream plans' floating panels
  std::unique_ptr<PageCenter> pages;           // the page kits' centre
  std::unique_ptr<GuestDoorPanel> guestDoor;   // the guests' floating door, with the guests only

 private:
  std::unique_ptr<Held> held_;
};

}  // namespace pellavo
