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
class AudioCenter;
class AVSyncCenter;
class CaptionDemo;
class ChatDemo;
class ChatHub;
class EditorEffects;
struct EditorKitItems;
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
  // The video editor's models, shared by its windows.
  std::unique_ptr<EditorKitItems> editorKitItems_;
  std::unique_ptr<EditorEffects> editorEffects_;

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

  // The video editor's models, shared by its windows.
  EditorKitItems& editorKitItems;  // the installed kits' items its library lists, filled by the kit wiring
  EditorEffects& editorEffects;    // its effects catalogue over those items and the store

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
