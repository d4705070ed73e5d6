/*
 * Builds the studio's long-lived models, joins them by reference, and takes them down again.
 * Private unique_ptrs own the models and public references of nearly the same names expose them,
 * so a holder of StudioModels can use a model but not replace it. Construction follows the
 * header's declaration order: makers are checked before the first one is called, and `held` runs
 * last over the finished object. The updater, the secret guard and the account are made at first
 * request instead. The includes also cover types made elsewhere, such as GuestCenter and
 * RemoteServer, because deleting their unique_ptrs here needs the complete types.
 */
#include "app/engine/StudioModels.h"

#include "agent/chat/AgentChat.h"
#include "agent/core/AIModels.h"
#include "agent/core/AgentSetup.h"
#include "app/crash/CrashReports.h"
#include "app/launchfilm/LaunchFilmDirector.h"
#include "app/settings/SettingsRoute.h"
#include "app/updater/UpdateCenter.h"
#include "app/vcam/VirtualCamera.h"
#include "audio/engine/AudioCenter.h"
#include "audio/sfx/SFX.h"
#include "audio/sfx/SystemSound.h"
#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "control/api/ControlServer.h"
#include "control/api/StreamDeckLink.h"
#include "control/remote/RemoteServer.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/ops/EditorClipboard.h"
#include "editor/inspector/InspectorFolds.h"
#include "editor/panels/EditorEffects.h"
#include "editor/render/EditorRendererServices.h"
#include "editor/window/VideoEditorWindows.h"
#include "engine/frames/FrameStore.h"
#include "engine/livedata/DataSources.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/recording/RecordCenter.h"
#include "engine/renderer/RendererServices.h"
#include "engine/vertical/AutoFramer.h"
#include "engine/vertical/VerticalOutput.h"
#include "guests/model/GuestCenter.h"
#include "guests/peer/GuestReturn.h"
#include "guests/views/GuestDoorPanel.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/library/KitLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/page/PageLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/transition/TransitionLibrary.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/LiveWidget.h"
#include "live/golive/LiveCenter.h"
#include "live/pageview/PageCenter.h"
#include "live/pageview/PageViewScene.h"
#include "live/planning/PlanPanel.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/MomentRowServices.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreePicker.h"
#include "output/encoder/LiveOutput.h"
#include "output/rtmp/ingest/RTMPServer.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/feeds/CategoryCatalog.h"
#include "platforms/feeds/PlanNotifier.h"
#include "platforms/feeds/StreamPlans.h"
#include "sources/cameras/CameraFormat.h"
#include "sources/screen/guard/SecretGuard.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/whisper/WhisperModel.h"
#include "store/client/StoreCenter.h"
#include "store/review/ReviewCenter.h"
#include "store/views/StoreRoute.h"
#include "studio/ambient/AmbientFeed.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/sidepanel/LiveRoute.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/LiveLink.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "studio/sceneslibrary/SceneTemplates.h"
#include "studio/stage/StageServices.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Paths.h"
#include "support/UnsetNames.h"
#include "vision/tracking/BodyTracker.h"
#include "vision/tracking/FrameHistory.h"
#include "vision/tracking/StudioTracking.h"

namespace pellavo {

// Feeds checked(), which ends the process if a name comes back. The list is kept by hand beside
// the struct: a maker added to Makers but not here would pass the check while empty, and calling
// an empty std::function throws std::bad_function_call halfway through the constructor.
QStringList StudioModels::Makers::unset() const {
  // A std::function converts to true once it holds something to call, so each entry tests presence
  // only. No maker is run, and one that would later return a null pointer still counts as set.
  return unsetNames({{"audio", bool(audio)},
                     {"momentEngine", bool(momentEngine)},
                     {"momentTriggers", bool(momentTriggers)},
                     {"sync", bool(sync)},
                     {"guard", bool(guard)},
                     {"chat", bool(chat)},
                     {"demo", bool(demo)},
                     {"captionDemo", bool(captionDemo)},
                     {"overlay", bool(overlay)},
                     {"record", bool(record)},
                     {"moments", bool(moments)},
                     {"unhookMoments", bool(unhookMoments)},
                     {"interactions", bool(interactions)},
                     {"camera", bool(camera)},
                     {"lenses", bool(lenses)},
                     {"transitions", bool(transitions)},
                     {"held", bool(held)}});
}

namespace {

// A maker left empty would end the studio half made at its first call; it ends it here, named.
const StudioModels::Makers& checked(const StudioModels::Makers& makers) {
  // Every empty maker is gathered before the process ends, so one run shows the whole gap: with
  // `chat` and `held` both empty, the message carries both names, separated by a comma. qFatal
  // does not come back, which keeps the constructor from going on with an incomplete set.
  if (const QStringList unset = makers.unset(); !unset.isEmpty())
    qFatal("[models] the wiring left these makers empty: %s", qPrintable(unset.join(QStringLiteral(", "))));
  // Hands back the caller's own object, not a copy, so the check can sit inside a member's
  // initialiser, ahead of the first maker call. The reference is good only as long as the makers
  // passed in.
  return makers;
}

// Gives the renderers' services their picture store before any other model is made. The result
// keeps a plain pointer to `frames` and does not own it, so the store has to outlive it; frames_
// is declared ahead of renderer_ for that.
std::unique_ptr<RendererServices> rendererOver(FrameStore& frames) {
  // Starts from the defaults in an instance of its own, so the members not set here already have
  // their default values, and the wiring can fill them later through the public `renderer`
  // reference.
  auto services = std::make_unique<RendererServices>(RendererServices::defaults());
  services->frames = &frames;
  return services;
}

}  // namespace

// C++ initialises members in the order the header declares them, whatever order this list has. To
// add a model, place its pointer in the header after all it is made from and before all that uses
// it; its reference must come after its pointer, or it would bind through a pointer not yet made.
// unhookMoments_ and makeGuard_ are copied out of `makers` because they run after the constructor
// returns. The review's and store's lambdas capture `this` and reach the account only when called.
// atEnd_ is declared before held_, so the last maker can already register end steps.
StudioModels::StudioModels(Defaults& settings, const Makers& makers)
    : defaults(settings),
      frames_(std::make_unique<FrameStore>()),
      unhookMoments_(checked(makers).unhookMoments),
      // The live data sources.
      data_(std::make_unique<DataSources>(Paths::supportDir() + QStringLiteral("/datasources.json"))),
      renderer_(rendererOver(*frames_)),
      ambient_(std::make_unique<AmbientFeed>()),
      chatFeed_(std::make_unique<ChatFeed>()),
      pageScene_(std::make_unique<PageScene>()),
      captionFeed_(std::make_unique<CaptionFeed>()),
      liveOutput_(std::make_unique<LiveOutput>()),
      frameHistory_(std::make_unique<FrameHistory>()),
      bodies_(std::make_unique<BodyTracker>()),
      outgoingBodies_(std::make_unique<BodyTracker>()),
      tracking_(std::make_shared<StudioTracking>(*bodies_, *outgoingBodies_, *frameHistory_)),
      makeGuard_(makers.guard),
      // Follows what the kit tool server's process changes from the start.
      itemSettings_(std::make_unique<ItemSettings>(defaults, true)),
      // Read and test-run here, on the main thread, not on the first frame that needs them.
      chatLooks_(std::make_unique<ChatLibrary>()),
      alertLooks_(std::make_unique<AlertLibrary>(defaults)),
      looks_(std::make_unique<LookLibrary>(KitLibrary::rootURL())),
      momentLibrary_(std::make_unique<MomentLibrary>(KitLibrary::rootURL())),
      interactionLibrary_(std::make_unique<interaction::InteractionLibrary>(KitLibrary::rootURL())),
      audio_(makers.audio(defaults)),
      systemSounds_(std::make_unique<SystemSound>(audio_->mixState().effects())),
      // Speech, moments, 3D and live data.
      whisper_(std::make_unique<WhisperModel>(WhisperModel::studioOptions(defaults))),
      captions_(std::make_unique<Captions>(*captionFeed_, *whisper_)),
      momentEngine_(makers.momentEngine(*momentLibrary_, *bodies_, *frameHistory_, audio_->mixState().effects(),
                                        audio_->voiceEffect(), *data_)),
      momentTriggers_(makers.momentTriggers(defaults, *momentLibrary_)),
      sync_(makers.sync(defaults, *audio_, *frames_)),
      meter_(std::make_unique<LiveMeter>()),
      chat_(makers.chat(defaults, *chatFeed_)),
      demo_(makers.demo(*chat_, *chatFeed_)),
      stageChat_(std::make_unique<StageChat>()),
      captionDemo_(makers.captionDemo(*captionFeed_)),
      overlay_(makers.overlay(*alertLooks_, *itemSettings_, audio_->mixState().effects())),
      record_(makers.record(defaults, *audio_, *liveOutput_, *frames_)),
      moments_(makers.moments(defaults, *overlay_, *audio_, *captions_, *momentEngine_, *momentTriggers_, *looks_,
                              *momentLibrary_, *itemSettings_, *frameHistory_)),
      momentRows_(std::make_unique<MomentRowServices>()),
      threeStore_(std::make_unique<three::ThreeStoreLink>()),
      threeHost_(std::make_unique<three::ThreeHost>(*interactionLibrary_, audio_->heldEffects())),
      interactions_(
          makers.interactions(*moments_, *data_, *itemSettings_, *interactionLibrary_, audio_->heldEffects())),
      review_(std::make_unique<ReviewCenter>(ReviewCenter::Services{.account = [this]() -> AccountCenter& { return account(); }})),
      // The outputs, the tall picture and the sound effects.
      vertical_(std::make_unique<VerticalOutput>(defaults)),
      framer_(std::make_unique<AutoFramer>(*frames_)),
      ingest_(std::make_unique<RTMPServer>(RTMPServer::Options{})),
      // Control, guests, the virtual camera and the routes between screens.
      camera_(makers.camera(defaults, *frames_)),
      guestReturn_(std::make_unique<GuestReturn>(*frames_)),
      settingsRoute_(std::make_unique<SettingsRoute>(uiSnapshotOptions())),
      liveRoute_(std::make_unique<LiveRoute>()),
      stageLink_(std::make_unique<LiveLink>(defaults)),
      marketRoute_(std::make_unique<MarketRoute>()),
      stageServices_(std::make_unique<StageServices>()),
      sceneEditor_(std::make_unique<SceneEditorServices>()),
      sceneEdits_(std::make_unique<EditorServices>()),
      sceneTemplates_(std::make_unique<SceneTemplateServices>()),
      // The kit libraries.
      kitPreviews_(std::make_unique<KitPreviews>()),
      kits_(std::make_unique<KitLibrary>()),
      pageKits_(std::make_unique<PageLibrary>(KitLibrary::rootURL())),
      lenses_(makers.lenses(*moments_)),
      transitions_(makers.transitions(*moments_)),
      backgrounds_(std::make_unique<BackgroundLibrary>(KitLibrary::rootURL())),
      // The store and account group.
      store_(std::make_unique<StoreCenter>(
          StoreCenter::Settings{.account = [this]() -> AccountCenter& { return account(); }, .defaults = &defaults})),
      crashReports_(std::make_unique<CrashReports>(CrashReports::studioSetup(defaults))),
      launchFilm_(LaunchFilmDirector::makeStudio(defaults)),
      chatChoices_(std::make_unique<AIChoiceStore>(defaults, AIChoiceStore::chatKeys())),
      shortsChoices_(std::make_unique<AIChoiceStore>(defaults, AIChoiceStore::shortsKeys())),
      agentChat_(std::make_unique<AgentChat>(agentChatFolder(), *chatChoices_)),
      planNotifier_(std::make_unique<DBusPlanNotifier>()),
      streamPlans_(std::make_unique<StreamPlans>(Paths::supportDir(), planNotifier_.get())),
      categories_(std::make_unique<CategoryCatalog>(defaults)),
      agentSetup_(std::make_unique<AgentSetup>(defaults)),
      // The video editor's models, shared by its windows.
      editorKitItems_(std::make_unique<EditorKitItems>()),
      editorEffects_(std::make_unique<EditorEffects>(*editorKitItems_)),
      editorClipboard_(std::make_unique<EditorClipboard>()),
      editorFolds_(std::make_unique<InspectorFolds>(defaults)),
      editorWindows_(std::make_unique<VideoEditorWindows>(defaults, *frames_)),
      frames(*frames_),
      audio(*audio_),
      systemSounds(*systemSounds_),
      sync(*sync_),
      meter(*meter_),
      chat(*chat_),
      demo(*demo_),
      stageChat(*stageChat_),
      captionDemo(*captionDemo_),
      overlay(*overlay_),
      record(*record_),
      moments(*moments_),
      momentRows(*momentRows_),
      threeStore(*threeStore_),
      threeHost(*threeHost_),
      interactions(*interactions_),
      review(*review_),
      // The outputs, the tall picture and the sound effects.
      vertical(*vertical_),
      framer(*framer_),
      ingest(*ingest_),
      // Control, guests, the virtual camera and the routes between screens.
      camera(*camera_),
      guestReturn(*guestReturn_),
      settingsRoute(*settingsRoute_),
      liveRoute(*liveRoute_),
      stageLink(*stageLink_),
      marketRoute(*marketRoute_),
      stageServices(*stageServices_),
      sceneEditor(*sceneEditor_),
      sceneEdits(*sceneEdits_),
      sceneTemplates(*sceneTemplates_),
      // Speech, moments, 3D and live data.
      whisper(*whisper_),
      captions(*captions_),
      frameHistory(*frameHistory_),
      momentEngine(*momentEngine_),
      momentTriggers(*momentTriggers_),
      // The kit libraries.
      kitPreviews(*kitPreviews_),
      kits(*kits_),
      pageKits(*pageKits_),
      lenses(*lenses_),
      transitions(*transitions_),
      backgrounds(*backgrounds_),
      chatLooks(*chatLooks_),
      alertLooks(*alertLooks_),
      momentLibrary(*momentLibrary_),
      interactionLibrary(*interactionLibrary_),
      looks(*looks_),
      itemSettings(*itemSettings_),
      // The store and account group.
      store(*store_),
      crashReports(*crashReports_),
      launchFilm(*launchFilm_),
      chatChoices(*chatChoices_),
      shortsChoices(*shortsChoices_),
      agentChat(*agentChat_),
      streamPlans(*streamPlans_),
      categories(*categories_),
      agentSetup(*agentSetup_),
      // The video editor's models, shared by its windows.
      editorKitItems(*editorKitItems_),
      editorEffects(*editorEffects_),
      editorClipboard(*editorClipboard_),
      editorFolds(*editorFolds_),
      editorWindows(*editorWindows_),
      ambient(*ambient_),
      chatFeed(*chatFeed_),
      pageScene(*pageScene_),
      liveOutput(*liveOutput_),
      captionFeed(*captionFeed_),
      bodies(*bodies_),
      // The live data sources.
      data(*data_),
      // The cameras' format group and the editor's kit libraries.
      cameraFormatNotices_(std::make_unique<CameraFormatNotices>()),
      editorLibraries_(std::make_unique<EditorLibraries>(EditorLibraries{.defaults = &defaults})),
      editorRenderer_(std::make_unique<EditorRendererServices>()),
      cameraFormatNotices(*cameraFormatNotices_),
      editorLibraries(*editorLibraries_),
      editorRenderer(*editorRenderer_),
      renderer(*renderer_),
      held_(makers.held(*this)) {}

// The members end in the reverse order of their declaration: the shell's
// neighbours first, then the windows and controllers over the models, and the
// live data sources last; the moment centre's hooks are taken off before any.
StudioModels::~StudioModels() {
  // These steps run while every member still exists, held_ included, so a step may use any model.
  // Steps given as A, B, C run C, B, A, which lets a later step rely on what an earlier one set
  // up. A step must not call atEnd() itself: growing the vector here could invalidate the
  // iterators of this loop.
  for (auto step = atEnd_.rbegin(); step != atEnd_.rend(); ++step) (*step)();
  // Both libraries are declared before the moment and interaction centres and so end after them.
  // Hooks still in place during that stretch could call into a centre already gone, so they come
  // off before any member ends. No test for an empty function is needed, since checked() refused
  // one at construction.
  unhookMoments_(*looks_, *interactionLibrary_);
  // The item settings end after the moment centre; no change they report reaches it meanwhile.
  itemSettings_->onChange = nullptr;
}

// Makes the updater at the first call and returns the same one afterwards. There is no lock,
// unlike in guard(), so calls have to stay on one thread. A caller that only wants to know whether
// an updater exists cannot ask here, because asking makes it.
updater::UpdateCenter& StudioModels::updates() {
  // Null means not asked for yet. The pointer is never reset while the models live, so a reference
  // returned earlier stays good until they end.
  if (!updates_)
    updates_ = std::make_unique<updater::UpdateCenter>(defaults, updater::UpdateCenter::Environment::standard());
  return *updates_;
}

// Several threads may arrive here at once: one runs the maker and the others wait in call_once
// until it has finished. The making therefore happens on whichever thread came first, not
// necessarily the main one. If the maker throws, the flag stays unset and the next call tries
// again.
SecretGuard& StudioModels::guard() {
  // Nothing reached from this lambda may call guard() again, since the call would wait on the very
  // making it is part of.
  std::call_once(guardOnce_, [this] {
    // Uses the copy of the maker kept at construction, as the Makers object may be gone by the
    // first use. The maker has to return a guard, because the result is dereferenced below without
    // a test.
    guard_ = makeGuard_(defaults, *frames_);
    // Published only after guard_ is filled, so madeGuard() on another thread sees either null or
    // a finished guard. It reads this atomic because it does not pass through call_once, and
    // reading guard_ itself there would race with the assignment above.
    guardMade_.store(guard_.get());
  });
  // Reading guard_ without a lock is sound here: returning from call_once orders this read after
  // the assignment, for the threads that waited as well as the one that made it.
  return *guard_;
}

// The review and the store come here through their lambdas, so either can be what first makes the
// account. As in updates(), no lock is held and the calls belong on one thread.
AccountCenter& StudioModels::account() {
  // Settings are looked at only while there is no account, so configureAccount() has to come
  // before the first call here; an account already made keeps the settings it started with.
  if (!account_) {
    // Given settings win whole over the stored defaults; the two are not merged field by field.
    // They are copied, so accountSettings_ stays intact when the local copy is moved into the
    // account below.
    AccountSettings settings = accountSettings_ ? *accountSettings_ : AccountSettings::fromDefaults(defaults);
    account_ = std::make_unique<AccountCenter>(std::move(settings));
  }
  return *account_;
}

// Only stores the settings and makes no account, so it starts none of the work that making one
// does. Called twice before the first account(), the later settings replace the earlier ones.
void StudioModels::configureAccount(AccountSettings settings) {
  // Held by pointer because the header only forward-declares AccountSettings; null then doubles as
  // the sign that none were given, which sends account() to the defaults.
  accountSettings_ = std::make_unique<AccountSettings>(std::move(settings));
}

}  // namespace pellavo
