#pragma once
// The models that hold the studio's state, made once by the application (and
// by the headless modes and wiring checks that need them) and handed by
// reference to whatever uses them. A model whose making joins it to parts
// above this library comes from a maker the wiring hands the constructor.

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

namespace interaction {
class InteractionCenter;
class InteractionLibrary;
}
namespace MomentEngine {
class Engine;
}
namespace three {
class ThreeHost;
struct ThreeStoreLink;
}
namespace updater {
class UpdateCenter;
}
class AccountCenter;
class AlertLibrary;
class AgentChat;
class AmbientFeed;
class AIChoiceStore;
class AgentSetup;
class AudioCenter;
class AutoFramer;
class BackgroundLibrary;
class AVSyncCenter;
class BodyTracker;
class CameraFormatNotices;
class CaptionDemo;
class CaptionFeed;
class Captions;
class CategoryCatalog;
class ChatDemo;
class ChatFeed;
class ChatHub;
class ChatLibrary;
class ControlServer;
class ControlServices;
class CrashReports;
class DataSources;
class DBusPlanNotifier;
class Defaults;
class EditorEffects;
class FrameHistory;
class FrameStore;
struct EditorClipboard;
struct EditorKitItems;
struct EditorLibraries;
struct EditorRendererServices;
struct EditorServices;
struct RendererServices;
class GuestCenter;
class InspectorFolds;
class ItemSettings;
class GuestDoorPanel;
class GuestReturn;
class KitLibrary;
struct KitPreviews;
class LaunchFilmDirector;
class LensLibrary;
class LiveCenter;
class LiveLink;
class LiveMeter;
class LiveOutput;
class LiveOverlay;
class LiveRoute;
class LiveWidget;
class LookLibrary;
struct MarketRoute;
class MomentCenter;
class MomentLibrary;
struct MomentRowServices;
class MomentTriggers;
class PageCenter;
class PageLibrary;
class PageScene;
class PlanPanel;
class RecordCenter;
class RemoteServer;
class RemoteServices;
class ReviewCenter;
class RTMPServer;
class SecretGuard;
class SFX;
class SettingsRoute;
class StageChat;
class StoreCenter;
class StreamDeckLink;
class StreamPlans;
class StudioTracking;
class SystemSound;
class VoiceFX;
class TransitionLibrary;
class VideoEditorWindows;
class VerticalOutput;
class VirtualCamera;
class WhisperModel;
struct AccountSettings;
struct SceneEditorServices;
struct SceneTemplateServices;
struct StageServices;

// Owned by main for the studio's run: made in the order one needs the other
// and ended in the reverse one when main returns, after the windows, the
// switcher and the quit sequence's steps, while the application object still
// exists.
class StudioModels {
 public:
  // The settings store every model reads its settings from, handed in by
  // whoever makes the models, and handed on to each model that reads settings.
  Defaults& defaults;

  // The shell's neighbours over the models below and the window contents' seams (app/wiring/ShellHeld.h),
  // made last and ended first, by the wiring, which alone sees them whole.
  struct Held;
  using HeldPtr = std::unique_ptr<Held, void (*)(Held*)>;

  // The wiring's makers (studioModelMakers(), app/wiring/ModelsWiring.cpp), called by the
  // constructor in its order, each with the models it needs already made. Every one is needed.
  struct Makers {
    std::function<std::unique_ptr<AudioCenter>(Defaults&)> audio;
    std::function<std::unique_ptr<MomentEngine::Engine>(const MomentLibrary&, BodyTracker&, FrameHistory&, SFX&, VoiceFX&,
                                                        const DataSources&)>
        momentEngine;
    std::function<std::unique_ptr<MomentTriggers>(Defaults&, const MomentLibrary&)> momentTriggers;
    std::function<std::unique_ptr<AVSyncCenter>(Defaults&, AudioCenter&, FrameStore&)> sync;
    std::function<std::unique_ptr<SecretGuard>(Defaults&, FrameStore&)> guard;
    std::function<std::unique_ptr<ChatHub>(Defaults&, ChatFeed&)> chat;
    std::function<std::unique_ptr<ChatDemo>(ChatHub&, ChatFeed&)> demo;
    std::function<std::unique_ptr<CaptionDemo>(CaptionFeed&)> captionDemo;
    std::function<std::unique_ptr<LiveOverlay>(const AlertLibrary&, const ItemSettings&, SFX&)> overlay;
    std::function<std::unique_ptr<RecordCenter>(Defaults&, AudioCenter&, LiveOutput&, FrameStore&)> record;
    std::function<std::unique_ptr<MomentCenter>(Defaults&, LiveOverlay&, AudioCenter&, Captions&, MomentEngine::Engine&,
                                                MomentTriggers&, LookLibrary&, MomentLibrary&, ItemSettings&,
                                                FrameHistory&)>
        moments;
    // Run first by the destructor: takes off the hooks `moments` and `interactions` left on the libraries.
    std::function<void(LookLibrary&, interaction::InteractionLibrary&)> unhookMoments;
    std::function<std::unique_ptr<interaction::InteractionCenter>(MomentCenter&, DataSources&, ItemSettings&,
                                                                  interaction::InteractionLibrary&, std::shared_ptr<SFX>)>
        interactions;
    std::function<std::unique_ptr<VirtualCamera>(Defaults&, FrameStore&)> camera;
    std::function<std::unique_ptr<LensLibrary>(MomentCenter&)> lenses;
    std::function<std::unique_ptr<TransitionLibrary>(MomentCenter&)> transitions;
    std::function<HeldPtr(StudioModels&)> held;

    QStringList unset() const;
  };

 private:
  // The sources' and the frame engine's newest pictures: made before every model, view, source and
  // engine that writes or reads it and ended after them. Each of those ends before the models do (the
  // windows, the switcher and its frame engines, the modes), and the models that hold it end before it,
  // so this order is all the guard it needs.
  std::unique_ptr<FrameStore> frames_;
  // Made first, once the makers are checked (one left empty ends the process, named), and run
  // first by the destructor.
  std::function<void(LookLibrary&, interaction::InteractionLibrary&)> unhookMoments_;

  // Declared before the references that name them and so made first and ended last.
  // The live data sources: before the interactions, the go-live engine and the
  // kits that write into them, and ended after all of them. Their published
  // values are held by the readers on other threads (the renderers, the takes,
  // the moment engine), which may outlive them.
  std::unique_ptr<DataSources> data_;
  // What the scene renderers draw with: before anything that makes a renderer or draws a kit
  // preview, and ended after all of them.
  std::unique_ptr<RendererServices> renderer_;
  // The exchanges between the main thread and the frame engine's, the renderers' and the trackers'
  // threads: before the engine and the views that write and read them, and ended after them (the
  // switcher with its engine and the windows end with the shell's neighbours, before any model).
  std::unique_ptr<AmbientFeed> ambient_;
  std::unique_ptr<ChatFeed> chatFeed_;
  std::unique_ptr<PageScene> pageScene_;
  std::unique_ptr<CaptionFeed> captionFeed_;
  // The encoders the frame engine feeds, which the go-live engine and the recording set: the engine
  // and its labs read it on their threads and end before it, by this order (no gate is held).
  std::unique_ptr<LiveOutput> liveOutput_;
  // The last seconds of the program picture, which the frame engine's thread records and the kit effects
  // read: before the moment engine, the program pass's tracking and the moment centre and switcher that
  // arm it, and ended after them.
  std::unique_ptr<FrameHistory> frameHistory_;
  // The body trackers of the program picture and of a kit transition's outgoing one, and the
  // program pass's trackers over them and the frame history, which the engine holds while it runs.
  std::unique_ptr<BodyTracker> bodies_;
  std::unique_ptr<BodyTracker> outgoingBodies_;
  std::shared_ptr<StudioTracking> tracking_;
  // The secret guard, made on first use (it reads the keychain, which the command-line modes leave
  // alone), from any thread: before the captures and the guests' screens that hand it pictures, and
  // ended after them.
  std::function<std::unique_ptr<SecretGuard>(Defaults&, FrameStore&)> makeGuard_;
  std::once_flag guardOnce_;
  std::unique_ptr<SecretGuard> guard_;
  std::atomic<SecretGuard*> guardMade_{nullptr};
  // The kit items' saved settings: before the overlay, the moment and interaction centres and the
  // 3D host's engines that read them, and ended after them.
  std::unique_ptr<ItemSettings> itemSettings_;
  // The kit libraries of the chat, alert and colour looks: before the overlay,
  // the chat layers and the moment centre that use them, and so ended after them.
  std::unique_ptr<ChatLibrary> chatLooks_;
  std::unique_ptr<AlertLibrary> alertLooks_;
  std::unique_ptr<LookLibrary> looks_;
  // The installed moments: before the moment engine and triggers that look them up.
  std::unique_ptr<MomentLibrary> momentLibrary_;
  // The installed interactions: before the interaction centre, the 3D host and their engines.
  std::unique_ptr<interaction::InteractionLibrary> interactionLibrary_;
  // The account group: the maker's account, before the review and the store that reach it
  // and so ended after them; made on first use.
  std::unique_ptr<AccountSettings> accountSettings_;
  std::unique_ptr<AccountCenter> account_;
  // The mix, whose state holds the sound effects and beds, and the voice effect its channels take:
  // before the moment engine, the overlay, the interactions, the 3D host and the kits that start
  // them, and ended after all of them (the interactions' and 3D items' engines, which may outlive
  // their owners, hold the effects; the channels' processors hold the voice effect). Its scope of the
  // channels' taps and its program sound are held by their readers (the frame engines' and the
  // background previews' analysers, the broadcast's and the recordings' encoders), which may outlive it.
  std::unique_ptr<AudioCenter> audio_;
  // The desktop's notification sounds, decoded once for the studio: after the mix's effects they
  // play through, and before the guests and the live centre that ring them, so ended after them.
  std::unique_ptr<SystemSound> systemSounds_;
  // Speech, moments, 3D and live data: over the mix, and before the moment centre that reads them.
  std::unique_ptr<WhisperModel> whisper_;
  std::unique_ptr<Captions> captions_;
  std::unique_ptr<MomentEngine::Engine> momentEngine_;
  std::unique_ptr<MomentTriggers> momentTriggers_;
  std::unique_ptr<AVSyncCenter> sync_;
  std::unique_ptr<LiveMeter> meter_;
  std::unique_ptr<ChatHub> chat_;
  std::unique_ptr<ChatDemo> demo_;
  std::unique_ptr<StageChat> stageChat_;
  std::unique_ptr<CaptionDemo> captionDemo_;
  std::unique_ptr<LiveOverlay> overlay_;
  std::unique_ptr<RecordCenter> record_;
  std::unique_ptr<MomentCenter> moments_;
  std::unique_ptr<MomentRowServices> momentRows_;
  std::unique_ptr<three::ThreeStoreLink> threeStore_;
  // The 3D host: before the interaction centre that asks it, and ended after it.
  std::unique_ptr<three::ThreeHost> threeHost_;
  std::unique_ptr<interaction::InteractionCenter> interactions_;
  std::unique_ptr<ReviewCenter> review_;
  // The outputs, the tall picture and the sound effects.
  std::unique_ptr<VerticalOutput> vertical_;
  std::unique_ptr<AutoFramer> framer_;
  std::unique_ptr<RTMPServer> ingest_;
  // Control, guests, the virtual camera and the routes between screens.
  std::unique_ptr<VirtualCamera> camera_;
  std::unique_ptr<GuestReturn> guestReturn_;
  std::unique_ptr<SettingsRoute> settingsRoute_;
  std::unique_ptr<LiveRoute> liveRoute_;
  std::unique_ptr<LiveLink> stageLink_;
  std::unique_ptr<MarketRoute> marketRoute_;
  std::unique_ptr<StageServices> stageServices_;
  std::unique_ptr<SceneEditorServices> sceneEditor_;
  std::unique_ptr<EditorServices> sceneEdits_;
  std::unique_ptr<SceneTemplateServices> sceneTemplates_;
  // The kit libraries, after the kit previews that their kinds' rows draw with.
  std::unique_ptr<KitPreviews> kitPreviews_;
  std::unique_ptr<KitLibrary> kits_;
  std::unique_ptr<PageLibrary> pageKits_;
  std::unique_ptr<LensLibrary> lenses_;
  std::unique_ptr<TransitionLibrary> transitions_;
  std::unique_ptr<BackgroundLibrary> backgrounds_;
  // The store and account group.
  std::unique_ptr<StoreCenter> store_;
  std::unique_ptr<CrashReports> crashReports_;
  std::unique_ptr<LaunchFilmDirector> launchFilm_;
  // The models and efforts chosen for the agent chat and the shorts engine: before the chat that reads its own.
  std::unique_ptr<AIChoiceStore> chatChoices_;
  std::unique_ptr<AIChoiceStore> shortsChoices_;
  std::unique_ptr<AgentChat> agentChat_;
  std::unique_ptr<DBusPlanNotifier> planNotifier_;  // the plans' reminders on the session bus
  std::unique_ptr<StreamPlans> streamPlans_;
  std::unique_ptr<CategoryCatalog> categories_;
  std::unique_ptr<updater::UpdateCenter> updates_;
  std::unique_ptr<AgentSetup> agentSetup_;
  // The video editor's models, shared by its windows.
  std::unique_ptr<EditorKitItems> editorKitItems_;
  std::unique_ptr<EditorEffects> editorEffects_;
  std::unique_ptr<EditorClipboard> editorClipboard_;
  std::unique_ptr<InspectorFolds> editorFolds_;
  std::unique_ptr<VideoEditorWindows> editorWindows_;

 public:
  StudioModels(Defaults& settings, const Makers& makers);
  ~StudioModels();
  StudioModels(const StudioModels&) = delete;
  StudioModels& operator=(const StudioModels&) = delete;

  // The maker's guest service is configured (set by wireGuestModel).
  bool guestsOn() const { return guestsOn_; }
  void setGuestsOn() { guestsOn_ = true; }

  Held& held() { return *held_; }

  // Run first when the models end, the last given first: the wiring takes
  // back what it handed to process-wide objects that may outlive the models.
  void atEnd(std::function<void()> step) { atEnd_.push_back(std::move(step)); }

  // Made in this order by the constructor (StudioModels.cpp), with
  // their neighbours by the wiring's makers.
  FrameStore& frames;  // the newest picture of every source and output, which sources write and views, renderers and outputs read
  AudioCenter& audio;  // the mix, which the recording and moment centres read
  SystemSound& systemSounds;  // the desktop's notification sounds for the host alone, which the guests and the plans ring
  AVSyncCenter& sync;  // the clap and lip measurements, which write their delays into the mix
  LiveMeter& meter;  // the broadcast reports, counting the hub's messages
  ChatHub& chat;
  ChatDemo& demo;  // the sample chat, into the hub's feed
  StageChat& stageChat;  // the stage's list of the merged chat, which the hub fills
  CaptionDemo& captionDemo;  // the sample captions, into the caption feed
  LiveOverlay& overlay;
  RecordCenter& record;
  MomentCenter& moments;
  MomentRowServices& momentRows;  // what the moment wiring puts into the settings page's moment rows
  three::ThreeStoreLink& threeStore;  // the store the scene editor's 3D picker opens, over the studio's switcher
  three::ThreeHost& threeHost;  // the 3D scene layers' engines, which the renderers draw through and the inspector reads
  interaction::InteractionCenter& interactions;
  ReviewCenter& review;  // the staff review of submitted kits, which fires moments and runs interactions
  // The outputs, the tall picture and the sound effects.
  VerticalOutput& vertical;  // the tall picture's format and style, and whether a monitor watches it
  AutoFramer& framer;  // the face-following crops of the tall picture
  RTMPServer& ingest;  // the RTMP server on port 1935 that action cameras publish into
  // Control, guests, the virtual camera and the routes between screens.
  VirtualCamera& camera;  // the program picture for other programs, through the helper beside the binary
  GuestReturn& guestReturn;  // the pictures the guests get back, which the guest centre orders
  SettingsRoute& settingsRoute;  // the settings pane to show, which any screen may name
  LiveRoute& liveRoute;  // whether the live section opens on the guests, as the stage's side panel asks
  LiveLink& stageLink;  // the output format and broadcast phase the stage reads, which the go-live engine drives
  MarketRoute& marketRoute;  // the store page to open when the market next shows, which any screen may name
  StageServices& stageServices;  // what the stage page reaches above it (the account control, the take's editor, the side panel's sections and hooks), filled by the wiring
  SceneEditorServices& sceneEditor;  // what the scene editors reach above them (the other areas' views, the canvas's chat and captions), filled by the wiring
  EditorServices& sceneEdits;  // what the switcher's editing commands and the scene editors ask above them (image chooser, screens, looks, tall style…), filled by wireEditor
  SceneTemplateServices& sceneTemplates;  // the new-scene gallery's layouts, the kit library's once wired, for every gallery host
  // Speech, moments, 3D and live data.
  WhisperModel& whisper;  // the on-device speech model's files, which the captions, the shorts and the silence cutter share
  Captions& captions;  // the live captions: when and what to listen to, into the caption feed
  FrameHistory& frameHistory;  // the program picture's last seconds, for the kit effects that show past frames
  // The program pass's trackers over the body trackers and the frame history, which every studio engine is handed.
  const std::shared_ptr<StudioTracking>& tracking() const { return tracking_; }
  MomentEngine::Engine& momentEngine;  // plays the fired and held moments over the program pictures
  MomentTriggers& momentTriggers;  // the stream events bound to moments, which fire them in the moment centre
  // The kit libraries.
  KitPreviews& kitPreviews;  // what the kit previews check and draw with, for the kinds' rows, the kit modes and the tool server
  KitLibrary& kits;  // the drafts as listed, and the adding of package items to the studio
  PageLibrary& pageKits;  // the installed page kits, which the page centre, the editor and the store read
  LensLibrary& lenses;  // the installed lenses, which the renderer draws and the moment centre's lists follow
  TransitionLibrary& transitions;  // the installed transitions, which the switcher offers and the editor draws
  BackgroundLibrary& backgrounds;  // the installed animated backgrounds, which the renderer plays and the editors pick
  ChatLibrary& chatLooks;  // the built-in and installed chat looks, which the chat layers draw and their panel offers
  AlertLibrary& alertLooks;  // the built-in and installed alert looks, whose chosen one the overlay draws
  MomentLibrary& momentLibrary;  // the installed moments, which the moment engine plays and the moment lists show
  interaction::InteractionLibrary& interactionLibrary;  // the installed interactions and 3D items, which the centre and the 3D host run
  LookLibrary& looks;  // the installed colour looks, which Look::find resolves for the renderers and the pickers list
  ItemSettings& itemSettings;  // the user's values for kit items' settings, their sounds and levels, which the kit tool server changes too
  // The store and account group.
  StoreCenter& store;  // the kit store's catalogue, acquisitions and installed packages
  CrashReports& crashReports;  // the earlier runs' crash reports, offered or sent at start
  LaunchFilmDirector& launchFilm;  // the launch film over the main window, which the start waits for and the settings replay
  AIChoiceStore& chatChoices;  // the model and effort the agent chat runs its agents with, which its picker sets
  AIChoiceStore& shortsChoices;  // the model and effort the shorts engine runs its agents with, which its panel sets
  AgentChat& agentChat;  // the conversation with an outside coding agent, kept across launches
  StreamPlans& streamPlans;  // the planned streams, which the go-live engine and its windows reach
  CategoryCatalog& categories;  // the platforms' broadcast categories for the go-live window's pickers
  // The updater, made on first use: making it clears an earlier run's downloads, which a
  // headless mode must not do to a studio that runs beside it.
  updater::UpdateCenter& updates();
  AgentSetup& agentSetup;  // the outside agents found on this machine, for the agent chat and the shorts

  // The video editor's models, shared by its windows.
  EditorKitItems& editorKitItems;  // the installed kits' items its library lists, filled by the kit wiring
  EditorEffects& editorEffects;    // its effects catalogue over those items and the store
  EditorClipboard& editorClipboard;  // its clipboard of timeline items, copied in one window and pasted in another
  InspectorFolds& editorFolds;  // its inspector's shut sections, shut in every window alike and kept across launches
  VideoEditorWindows& editorWindows;  // its open windows by folder and their hooks, filled by the wiring

  // The exchanges with the engine's and the renderers' threads.
  AmbientFeed& ambient;  // the small copies of the program picture the engine hands the glows on screen
  ChatFeed& chatFeed;  // the recent chat the hub and the sample chat post, which the chat layers draw and the take keeps
  PageScene& pageScene;  // the page on air, which the page centre presents and the engine draws over the program
  LiveOutput& liveOutput;  // the broadcast's and the recording's encoders, which the engine feeds
  CaptionFeed& captionFeed;  // the captions the recognition and the sample captions write, which the caption layers draw and the take keeps
  BodyTracker& bodies;  // the face and hands in the program picture, which the program pass feeds and the moments and kit effects read

  // The live data sources.
  DataSources& data;  // the user's web sources and the stream's and interactions' values, polled from the start task

  // The secret guard, which hides the secrets on shared screens before their pictures are stored;
  // made on first use, from any thread.
  SecretGuard& guard();
  SecretGuard* madeGuard() const { return guardMade_.load(); }  // null before the first use

  // The account group.
  // The maker's account service, made on first use: making it reads the keychain and starts the
  // check-ins, which a headless mode must not. Settings given before then are its own; otherwise
  // they come from the defaults.
  AccountCenter& account();
  void configureAccount(AccountSettings settings);

  // Declared after the models above, which they use, and before held_: the neighbours over them end first.
  std::unique_ptr<LiveCenter> live;      // made by wireLiveCenter
  std::unique_ptr<GuestCenter> guests;   // made by wireGuests, with the maker's guest service only

  // The windows and the page kits' centre over those two, made with them and ended before them.
  std::unique_ptr<LiveWidget> liveWidget;      // the floating live window
  std::unique_ptr<PlanPanel> planPanels;       // the stream plans' floating panels
  std::unique_ptr<PageCenter> pages;           // the page kits' centre
  std::unique_ptr<GuestDoorPanel> guestDoor;   // the guests' floating door, with the guests only

  // The outside controllers, made by wireRemote and wireControl once the studio runs (the phone
  // server reads the keychain, which the command-line modes leave alone); ended before the models they press.
  // What the two servers ask of the studio, made by the wiring with them and ended after them.
  std::unique_ptr<RemoteServices> remoteServices;
  std::unique_ptr<ControlServices> controlServices;
  std::unique_ptr<RemoteServer> remote;        // the phone server and the remote model both controllers press
  std::unique_ptr<ControlServer> control;      // the local control API, another transport over the remote model
  std::unique_ptr<StreamDeckLink> streamDeck;  // the Stream Deck plug-in's link to the control API

  // The cameras' format group and the editor's kit libraries: made before the switcher's
  // cameras, the action cameras' USB roads and the editor windows that use them, and ended
  // after them.
 private:
  std::unique_ptr<CameraFormatNotices> cameraFormatNotices_;
  std::unique_ptr<EditorLibraries> editorLibraries_;
  std::unique_ptr<EditorRendererServices> editorRenderer_;

 public:
  CameraFormatNotices& cameraFormatNotices;  // a format chosen on the cameras page, announced to the open cameras
  EditorLibraries& editorLibraries;  // what the editor's documents ask of the kit libraries, filled by wireEditor
  EditorRendererServices& editorRenderer;  // what the editor's renderers draw kit pieces with, filled by wireEditor
  // What every scene renderer of the studio draws with (chat, captions, mattes, lenses, looks, kit
  // backgrounds, 3D, live data), filled by the wiring before the first renderer copies it.
  RendererServices& renderer;

 private:
  bool guestsOn_ = false;
  std::vector<std::function<void()>> atEnd_;
  HeldPtr held_;
};

}  // namespace pellavo
