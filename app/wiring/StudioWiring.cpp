#include "app/wiring/StudioWiring.h"

#include "agent/views/lab/AIPickerLab.h"
#include "app/CommandLineModes.h"
#include "app/engine/StudioModels.h"

#include "app/settings/SettingsServices.h"
#include "app/shell/PellavoApp.h"
#include "app/wiring/CamerasWiring.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/CaptionsWiring.h"
#include "app/wiring/ChatWiring.h"
#include "app/wiring/ControlWiring.h"
#include "app/wiring/EditorWiring.h"
#include "app/wiring/ShortsWiring.h"
#include "app/wiring/GuardWiring.h"
#include "app/wiring/GuestWiring.h"
#include "app/wiring/InteractionWiring.h"
#include "app/wiring/KitLibraryWiring.h"
#include "app/wiring/KitWiring.h"
#include "app/wiring/LiveWiring.h"
#include "app/wiring/MomentWiring.h"
#include "app/wiring/PageWiring.h"
#include "app/wiring/RemoteWiring.h"
#include "app/wiring/RendererWiring.h"
#include "app/wiring/ReviewWiring.h"
#include "app/wiring/ScenesWiring.h"
#include "app/wiring/ScreensWiring.h"
#include "app/wiring/SettingsWiring.h"
#include "app/wiring/ShellWiring.h"
#include "app/wiring/StoreWiring.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "onair/chat/ChatOnAir.h"
#include "diagnostics/editor/BrollLab.h"
#include "diagnostics/editor/EditorCheckLab.h"
#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/editor/EditorWindowLab.h"
#include "diagnostics/labs/shorts/ShortLabs.h"
#include "diagnostics/labs/vertical/VerticalLab.h"
#include "kits/looks/LookLibrary.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/account/views/AccountButton.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitPreview.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/LiveMeterEngine.h"
#include "live/golive/LiveCenter.h"
#include "engine/recording/RecordCenter.h"
#include "sources/screen/lab/SecretLab.h"
#include "speech/captions/lab/CaptionLab.h"
#include "studio/recordcontrols/RecordLab.h"
#include "studio/stage/StageServices.h"
#include "platform/StudioTasks.h"
#include "support/LogLine.h"
#include "support/QuitSequence.h"

#include <QCoreApplication>

namespace pellavo {

namespace {

// The quit's share for the studio's long work: a find's agents get SIGTERM and,
// kAgentStopGrace later, SIGKILL; the whole quit must be over within 3 s.
constexpr double kLongWorkQuitWait = 2.5;

// Long work and agent children end with the studio: the quit cancels them
// and waits for them, bounded, before the event loop returns.
void wireLongWork() {
  // After the broadcast and the take: their steps may still use the studio's tasks.
  QuitSequence::shared().addStep(QuitSequence::kTasksRank, QStringLiteral("long work"),
                                 [](const QuitSequence::Done& done) {
                                   if (!StudioTasks::shared().quit(kLongWorkQuitWait))
                                     logLine("[studio] uzun işler zamanında bitmedi");
                                   done();
                                 });
}

// The chat card and the alerts shown on air go into the log of every take,
// and so does the chat that the chat layers draw.
void wireTakeChat(RecordCenter& record, LiveOverlay& liveOverlay, ChatFeed& chat) {
  record.setAttachTake([inner = record.attachTake(), &liveOverlay](const std::shared_ptr<Take>& take) {
    std::function<void()> detach = inner ? inner(take) : std::function<void()>{};
    std::function<void()> overlay = recordOverlayInto(liveOverlay, take);
    return [detach, overlay] {
      overlay();
      if (detach) detach();
    };
  });
  record.setTakeFeeds([inner = record.takeFeeds(), &chat] {
    TakeFeeds feeds = inner ? inner() : TakeFeeds{};
    feeds.chat = [&chat] { return chatTakeState(chat); };
    return feeds;
  });
}

// The labs of the fixed mode table that read the settings store read the models' one.
void installStoreLabEntries(Defaults& defaults) {
  const auto install = [&defaults](const char* name, auto entry) {
    installModeEntry(name, [&defaults, entry](const CommandLine& line) { return entry(line, defaults); });
  };
  install("chatLabFlags", chatLabModes);
  install("aiPickLab", aiPickerLabFlags);
  install("speechLabFlags", speechLabModes);
  install("silenceLabFlags", silenceLabModes);
  install("recordLabFlags", recordLabFlags);
  install("liveTestFlags", liveTestModes);
  install("captionLabFlags", captionLabFlags);
  install("verticalLabFlags", VerticalLab::runIfRequested);
  install("secretLabFlags", secretLabFlags);
}

}  // namespace

void wireStudioServices(AppParts& parts, StudioModels& models, const CommandLine& commandLine) {
  wireShell(parts, models);
  wireLongWork();
  SettingsServices& settings = models.held().contents.settings;
  wireSecretGuard(parts, models, settings);
  wireScreens(models, models.held().screens, settings);
  wireLiveCenter(models);
  wireCaptions(models);
  wireMoments(models);
  models.held().moments = makeStudioMomentModel(models.moments);
  parts.neighbours.moments = models.held().moments.get();
  wireInteractions(models);
  wireChat(models);
  // Page kits: the program inside a platform's watch page, from the side panel, menus and remotes.
  wirePages(*models.pages, models.pageScene, models.moments, models.record, settings,
            models.stageServices.sidePanel, models.kitPreviews);
  models.held().pages = makeStudioPageModel(*models.pages, models.pageScene);
  parts.neighbours.pages = models.held().pages.get();
  wireTakeChat(models.record, models.overlay, models.chatFeed);
  installStoreLabEntries(models.defaults);
  // The shows lab puts cards and alerts on air through the overlay the takes record.
  installModeEntry("showLabFlags", [&overlay = models.overlay, &record = models.record, &pages = models.pageKits,
                                    &onAir = models.pageScene,
                                    &libraries = models.editorLibraries](const CommandLine& line) {
    return EditorLab::showLabFlags(line, overlay, record, pages, onAir, libraries);
  });
  // Installed transition kits in the switcher's styles and the transition pane.
  wireTransitionKits(models.momentEngine, models.transitions, models.lenses, models.looks, models.pageKits,
                     models.store, models.editorKitItems, models.momentLibrary, settings, models.kitPreviews);
  // The editor labs open their windows over the studio's effects catalogue.
  installModeEntry("editorWindowFlags", [&effects = models.editorEffects, &libraries = models.editorLibraries,
                                         &windows = models.editorWindows](const CommandLine& line) {
    return EditorWindowLab::editorWindowFlags(line, effects, libraries, windows);
  });
  installModeEntry("mediaLabFlags", [&effects = models.editorEffects, &libraries = models.editorLibraries,
                                     &defaults = models.defaults](const CommandLine& line) {
    return EditorWindowLab::mediaLabFlags(line, effects, libraries, defaults);
  });
  installModeEntry("brollLabFlags", [&effects = models.editorEffects, &libraries = models.editorLibraries,
                                     &defaults = models.defaults](const CommandLine& line) {
    return BrollLab::brollLabFlags(line, effects, libraries, defaults);
  });
  // The editor's and the shorts' headless labs open their documents over the studio's kit libraries.
  installModeEntry("editorTestFlags", [&libraries = models.editorLibraries](const CommandLine& line) {
    return EditorLab::editorTestFlags(line, libraries);
  });
  installModeEntry("projectTestFlags", [&libraries = models.editorLibraries](const CommandLine& line) {
    return EditorLab::projectTestFlags(line, libraries);
  });
  installModeEntry("editorCheckFlags", [&libraries = models.editorLibraries](const CommandLine& line) {
    return editorCheckFlags(line, libraries);
  });
  installModeEntry("shortVideoFlags", [&libraries = models.editorLibraries,
                                       &defaults = models.defaults](const CommandLine& line) {
    return shorts::shortVideoFlags(line, libraries, defaults);
  });
  installModeEntry("shortPerfFlags", [&libraries = models.editorLibraries,
                                      &defaults = models.defaults](const CommandLine& line) {
    return shorts::shortPerfFlags(line, libraries, defaults);
  });
  installModeEntry("shortLabFlags", [&libraries = models.editorLibraries,
                                     &defaults = models.defaults](const CommandLine& line) {
    return shorts::shortLabFlags(line, libraries, defaults);
  });
  // The video editor's kit items, transitions, moments, captions and pages; the scene editor's services.
  wireEditor(models.moments, models.captions, models.captionDemo, models.vertical, models.guests,
             {models.transitions, models.lenses, models.backgrounds, models.pageKits, models.itemSettings, models.looks,
              models.pageScene},
             models.editorLibraries, models.threeStore, models.threeHost, models.held().screens, models.editorRenderer,
             models.sceneEditor, models.sceneEdits);
  // The editor's shorts button and the shorts panel over its window.
  wireShorts(models.captions, models.agentSetup, models.shortsChoices, models.editorWindows);
  // Package items reach the nine kit libraries and the scene list through the kit library's ports.
  wireKitLibrary(models.kits.services, models.moments, models.momentTriggers, models.store, models.data,
                 {models.transitions, models.lenses, models.backgrounds, models.pageKits, models.chatLooks,
                  models.alertLooks, models.looks, models.momentLibrary, models.interactionLibrary},
                 models.held().screens, models.momentEngine, models.kitPreviews);
  // Removals of kit items end in the store's release of what nothing uses.
  wireStoreRemoval(models);
  wireRenderer(commandLine, models);
  wireKits(models.kitPreviews, models.kits.services, models.defaults);
  // The new-scene gallery lists the installed and draft kit scenes.
  wireScenes(models.kits, models.defaults, models.sceneTemplates);
}

void wireAccountServices(AppParts& parts, StudioModels& models, std::function<void()> activate) {
  wireAccountGate(parts, models, std::move(activate));
  models.held().contents.settings.makeAccountButton = [&models](QWidget* parent) -> QWidget* {
    auto* button = new AccountButton(models.account(), parent);
    button->setReviewQueueOpener(reviewQueueOpener(models.review));
    return button;
  };
  wireGuests(models);
  wireCaptionGuests(models.captions, *models.guests);
  // The kit store: the start task's hand-over and the editor's effects library.
  wireStore(models);
  wireGuestModel(parts, models);
}

void wireStudioViews(StudioModels& models) {
  LiveCenter& live = *models.live;
  GuestCenter* guests = models.guestsOn() ? models.guests.get() : nullptr;
  wireLiveLinks(models);
  // The outside controllers' model and the phone server, with the settings' remote pane.
  wireRemote(models);
  // The local control API for scripts and tools on this machine.
  wireControl(models);
  wireSettings(models.held().contents.settings, models.audio, models.record, models.camera, models.settingsRoute,
               models.crashReports, models.launchFilm, models.whisper, models.stageServices.sidePanel);
  // Kit lists name the creators of installed store kits.
  wireStoreCreators(models.store, models.moments, models.momentLibrary);
  // The editor's layer panels, its background editor and what its canvas shows of the chat.
  wireEditorPanels(models);
  wireLivePlanRooms(live, guests);
  // The broadcast report follows the engine and the merged chat.
  attachLiveMeter(live, models.meter);
  installChatOnAir(models.chat, models.overlay);
  wireChatOnAir(models);
  wireCamerasPage(models.held().contents.sections, models.cameraFormatNotices, models.defaults);
}

}  // namespace pellavo
