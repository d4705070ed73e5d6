// The studio's wiring, made as the studio makes it, leaves no seam empty but
// the few that no service on this machine can fill.

#include "app/CommandLineModes.h"
#include "app/content/SectionPages.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/InteractionSettings.h"
#include "app/settings/LiveSettings.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/ShellWiring.h"
#include "control/api/ControlServer.h"
#include "control/remote/RemoteServer.h"
#include "store/review/ReviewCenter.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "live/planning/PlanningParts.h"
#include "sources/cameras/page/CamerasView.h"
#include "sources/screen/picker/ScreenPickerView.h"
#include "app/engine/StudioEngine.h"
#include "app/settings/SettingsServices.h"
#include "app/tests/StudioWiringOnce.h"
#include "test/support/ChildRun.h"
#include "app/wiring/GuestWiring.h"
#include "app/wiring/KitWiring.h"
#include "app/wiring/LiveWiring.h"
#include "app/wiring/ModelsWiring.h"
#include "app/wiring/MomentWiring.h"
#include "app/wiring/ScreensWiring.h"
#include "app/wiring/StoreWiring.h"
#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatHub.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/three/ThreeHost.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "editor/document/EditorLibraries.h"
#include "editor/panels/EditorEffects.h"
#include "editor/render/EditorRendererServices.h"
#include "editor/window/VideoEditorWindows.h"
#include "guests/model/GuestCenter.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/scenes/KitSceneServices.h"
#include "kits/looks/LookLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/pageview/PageCenter.h"
#include "live/window/StudioLiveWindow.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PlanLinks.h"
#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/guard/SecretGuard.h"
#include "engine/compositor/lab/LabBackgrounds.h"
#include "speech/captions/Captions.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "engine/recording/RecordCenter.h"
#include "engine/renderer/RendererServices.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "studio/sceneslibrary/SceneTemplates.h"
#include "app/content/SectionPages.h"
#include "app/content/SideRail.h"
#include "app/content/StudioContent.h"
#include "editor/inspector/EditorInspector.h"
#include "engine/compositor/lab/PerfLab.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/overlays/interactions/lab/FocusLab.h"
#include "kits/page/PageCheck.h"
#include "live/desk/LiveDesk.h"
#include "live/desk/LiveWidget.h"
#include "live/pageview/PageViewScene.h"
#include "onair/moments/views/MomentRow.h"
#include "store/views/StoreArt.h"
#include "onair/interactions/InteractionEngine.h"
#include "support/Localized.h"
#include "support/QuitSequence.h"
#include "app/crash/CrashReports.h"
#include "app/updater/UpdateCenter.h"
#include "output/takes/Take.h"
#include "engine/compositor/ProgramPass.h"
#include "vision/looks/Look.h"
#include "studio/stage/StageServices.h"
#include "app/vcam/VirtualCamera.h"
#include "app/StudioFiles.h"
#include "live/golive/LiveEnvironment.h"
#include "support/UnsetNames.h"
#include "editor/panels/EditorKitItems.h"
#include "app/wiring/KitKindRegistry.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace pellavo {
namespace {

// Members that stay empty after the studio's wiring, each with why.
const std::map<QString, QString>& unfillable() {
  // A key is the seam's name, a dot and the member name its `unset()` gives. The member may hold
  // dots itself: previewRowsUnset gives "page.sheet", which under the seam "KitPreviewRows"
  // becomes "KitPreviewRows.page.sheet". The match is exact, so renaming a seam or a member means
  // changing its key here too. The reasons are for the reader; no check prints or compares them.
  static const std::map<QString, QString> reasons = {
      {"VerticalPass.Services.tracking", "the tall picture runs no trackers of its own: the wide picture's serve both"},
      {"ScreenStreams.capture", "the test's offscreen platform has no display server to capture (X11 and Wayland have)"},
      {"ScreenPickerView.capture", "the test's offscreen platform has no display server to capture (X11 and Wayland have)"},
      {"ScreenPickerView.choose", "the desktop's own chooser exists under Wayland only"},
      {"VideoEditorWindows.Services.alert", "empty is the standard message box that says why a folder did not open"},
      {"LiveWindowServices.pushChat", "the on-air card follows the hub's highlighted message, which the window sets just before"},
      {"KitPreviewRows.page.sheet", "a page shows itself moving: its store previews are the shot and the clip"},
      {"KitPreviewRows.scene.sheet", "a scene shows itself moving: its store previews are the shot and the clip"},
  };
  return reasons;
}

// One row of the check: where to look, and how to ask what is still empty there. An empty list
// means the whole seam is filled. The single name "*" means the part that should hold the services
// could not be reached at all, so its members could not be asked one by one.
struct Seam {
  const char* name;
  // Runs when the test reaches the row, not when the table is built, so pages and views are made
  // one at a time during the check. Whatever a row captures by reference must therefore outlive
  // the table.
  std::function<QStringList()> unset;
};

// The preview functions every kind's row needs for the store: its shot in the
// package video, its own clip and its sheet (drawn whole or as captioned frames).
QStringList previewRowsUnset() {
  QStringList names;
  // The scene kind is put in by hand, ahead of the kinds the registry lists, so that scenes are
  // held to the same three previews.
  QStringList types{kitSceneKind().id};
  for (const KitKind& kind : registeredKitKinds()) types.append(kind.id);
  const KitPreviews& previews = test::wiredModels().kitPreviews;
  for (const QString& type : types) {
    // A type with no preview row at all gives a null here and is reported under all three names,
    // just as a row with three empty members would be.
    const KitPreviewKind* p = previews.kind(type);
    if (!p || !p->promo) names.append(type + QStringLiteral(".promo"));
    if (!p || !p->frames) names.append(type + QStringLiteral(".frames"));
    // Either form of sheet is enough, so the name is given only when both are empty. A page with a
    // promo and frames but neither sheet adds just "page.sheet", which the table of empty members
    // lists.
    if (!p || (!p->sheet && !p->sheetPicture)) names.append(type + QStringLiteral(".sheet"));
  }
  return names;
}

// What the go-live window's plan views get, as the studio's wiring makes it.
PlanningServices studioPlanning() {
  StudioModels& models = test::wiredModels();
  // With guests off, both the guest centre and the account are handed over as null. The invitation
  // room members of the plan sheet then stay empty, which the default install's table expects.
  GuestCenter* guests = models.guestsOn() ? models.guests.get() : nullptr;
  return studioPlanningServices(guests, guests ? &models.account() : nullptr);
}

// What the engine the studio's switcher makes is handed.
Compositor::Options studioEngine() {
  StudioModels& models = test::wiredModels();
  // Made afresh on each call, so a row that asks for two options builds two setups. Comparing
  // addresses between them still works, because what is compared belongs to the models and not to
  // the setup.
  StudioSwitcherSetup setup = studioSwitcherSetup(models);
  return studioEngineOptions(models.defaults, std::move(setup.engine), setup.services);
}

// The services a view the studio opens holds: `page` as the studio makes it,
// the view it or one of its children.
template <class View>
QStringList viewServicesUnset(QWidget* page) {
  // The cast covers a page that is the view itself, and the search covers a view nested at any
  // depth below it. A null page passes through both and ends as "*", so a section that could not
  // be made shows up as a failure of its row and not as a crash.
  View* view = qobject_cast<View*>(page);
  if (!view && page) view = page->findChild<View*>();
  return view ? view->services().unset() : QStringList{QStringLiteral("*")};
}

// The screen picker the scene editor opens to add a screen.
QStringList screenPickerUnset(QWidget& parent) {
  // The picker is opened only for its effect on `parent`: the view it puts there is then found
  // among the children. `parent` itself is a plain widget, so the cast in viewServicesUnset gives
  // null and the child search does the work.
  test::wiredModels().sceneEditor.views.screens->pick(&parent, {});
  return viewServicesUnset<screen::ScreenPickerView>(&parent);
}

// Every seam the studio fills at start-up, read where its part keeps it;
// `sw` is the switcher the studio's pages open over, `parent` holds them.
// Filled is not yet working: what a seam does is driven and seen where its
// part's user meets it (WiringEffectsTest.cpp, WiringEditorEffectsTest.cpp,
// WiringAdaptersTest.cpp, WiringPartsTest.cpp and the other wiring tests
// beside this one).
std::vector<Seam> seams(Switcher& sw, QWidget& parent) {
  // Rows that make a page give it `parent`, so those pages stay alive until the test's widget
  // goes. The other rows read the wired models directly and capture nothing, apart from the
  // go-live window's, which needs the switcher. A new row must use a name no other row has, or two
  // parts would share keys in the tables.
  return {
      {"ChatHub", [] { return test::wiredModels().chat.services().unset(); }},
      {"ChatDemo", [] { return test::wiredModels().demo.broadcastLive ? QStringList{} : QStringList{"broadcastLive"}; }},
      {"InteractionCenter", [] { return test::wiredModels().interactions.services().unset(); }},
      {"MomentCenter", [] { return test::wiredModels().moments.services().unset(); }},
      {"MomentRowServices", [] { return test::wiredModels().momentRows.unset(); }},
      {"MomentTriggers", [] { return test::wiredModels().momentTriggers.services().unset(); }},
      {"Captions", [] { return test::wiredModels().captions.services().unset(); }},
      {"GuestCenter", [] { return test::wiredModels().guests ? test::wiredModels().guests->services().unset() : QStringList{"*"}; }},
      {"PageCenter", [] { return test::wiredModels().pages->services().unset(); }},
      {"LiveCenter", [] { return test::wiredModels().live->services().unset(); }},
      {"LiveRunServices", [] { return test::wiredModels().live->broadcast().runServices.unset(); }},
      {"StreamPlanServices", [] { return test::wiredModels().streamPlans.hooks.unset(); }},
      {"PlanWindowServices", [] { return planLinkFor(test::wiredModels().streamPlans).unset(); }},
      {"RecordCenter", [] { return test::wiredModels().record.services().unset(); }},
      {"RendererServices", [] { return test::wiredModels().renderer.unset(); }},
      {"KitLibraryServices", [] { return test::wiredModels().kits.services.unset(); }},
      {"KitPreviewServices", [] { return test::wiredModels().kitPreviews.services.unset(); }},
      {"KitPreviewRows", previewRowsUnset},
      {"FocusLabSheets", [] { return focusLabSheets(test::wiredModels().kitPreviews).unset(); }},
      {"KitSceneServices", [] { return test::wiredModels().kitPreviews.scenes.unset(); }},
      {"EditorRendererServices", [] { return test::wiredModels().editorRenderer.unset(); }},
      {"EditorLibraries", [] { return test::wiredModels().editorLibraries.unset(); }},
      {"EditorServices", [] { return test::wiredModels().sceneEdits.unset(); }},
      {"EditorViews", [] { return test::wiredModels().sceneEditor.views.unset(); }},
      {"EditorCanvas.ContentServices", [] { return test::wiredModels().sceneEditor.canvas.unset(); }},
      {"SidePanelServices", [] { return test::wiredModels().stageServices.sidePanel.unset(); }},
      {"StageServices", [] { return test::wiredModels().stageServices.unset(); }},
      {"SideSections", [] {
         // Asks for each section as the side panel would and reports those that come back empty.
         // With guests off, "guests" is the one the default install's table allows, under the key
         // "SideSections.guests".
         const SidePanelServices& panel = test::wiredModels().stageServices.sidePanel;
         return unsetNames({{"guests", bool(panel.section(SideSection::guests))},
                            {"moments", bool(panel.section(SideSection::moments))},
                            {"page", bool(panel.section(SideSection::page))},
                            {"interactions", bool(panel.section(SideSection::interactions))}});
       }},
      {"SettingsServices", [] { return test::wiredModels().held().contents.settings.unset(); }},
      {"SceneTemplateServices", [] { return test::wiredModels().sceneTemplates.unset(); }},
      {"PlanningServices", [] { return studioPlanning().unset(); }},
      {"PlanSheet.Services", [] { return studioPlanning().sheet ? studioPlanning().sheet().unset() : QStringList{"*"}; }},
      {"ShellServices", [] { return test::wiredParts().neighbours.unset(); }},
      {"CompositorServices", [] { return studioEngine().neighbours.unset(); }},
      // The studio's engine draws its scenes with the services the wiring filled, and feeds the encoders the
      // go-live engine and the recording set.
      {"Compositor.Options", [] {
         // Here "unset" means "not the studio's own": a null pointer and a pointer to some other
         // instance are both reported, since only the address of the models' member passes.
         return unsetNames({{"rendererServices", studioEngine().rendererServices == &test::wiredModels().renderer},
                            {"output", studioEngine().output == &test::wiredModels().liveOutput}});
       }},
      {"ProgramPass.Services", [] { return studioEngine().programPass.unset(); }},
      {"VerticalPass.Services", [] { return studioEngine().verticalPass.unset(); }},
      {"ScreenSources", [] {
         // The sources can be missing as a whole, which gives "ScreenSources.*". No table lists
         // that key, so it fails the test, and a missing part can't pass for one with nothing left
         // to fill.
         const StudioScreens& screens = test::wiredModels().held().screens;
         return screens.sources ? screens.sources->services().unset() : QStringList{"*"};
       }},
      {"ScreenStreams", [] {
         const StudioScreens& screens = test::wiredModels().held().screens;
         return screens.streams ? screens.streams->services().unset() : QStringList{"*"};
       }},
      {"ScreenPickerView", [&parent] { return screenPickerUnset(parent); }},
      {"SecretGuard", [] { return test::wiredModels().guard().services().unset(); }},
      {"PerfLabContext", [] { return studioPerfLabContext(test::wiredModels()).unset(); }},
      {"VideoEditorWindows.Services", [] { return test::wiredModels().editorWindows.services().unset(); }},
      {"CameraPageServices", [&] { return viewServicesUnset<CamerasView>(test::wiredModels().held().contents.sections.make(AppSection::cameras, sw, &parent)); }},
      {"LiveSettingsServices", [&] { return viewServicesUnset<LiveSettings>(makeSettingsPage(SettingsPane::live, sw, test::wiredModels().held().contents.settings, &parent)); }},
      {"InteractionSettingsServices", [&] { return viewServicesUnset<InteractionSettings>(makeSettingsPage(SettingsPane::interactions, sw, test::wiredModels().held().contents.settings, &parent)); }},
      {"LiveWindowServices", [&sw] {
         StudioModels& models = test::wiredModels();
         // The view has no parent, so the unique_ptr owns it and it goes when the row has been
         // read. The list of names is built before that, while the view's services still exist.
         const std::unique_ptr<LiveCenterView> view(
             makeLiveCenterView(*models.live, models.liveRoute, studioLiveWindow(models), &sw, {}, true, nullptr));
         return view->services().unset();
       }},
      {"Store", [] { return storeSeamsUnset(test::wiredModels().store); }},
      {"EditorEffects", [] { return test::wiredModels().editorEffects.hasStore() ? QStringList{} : QStringList{"store"}; }},
      {"SwitcherServices", [] {
         // Kept in a local because the services are read through it: the setup has to live until
         // `unset()` has returned its names.
         const StudioSwitcherSetup setup = studioSwitcherSetup(test::wiredModels());
         return setup.switcher.services ? setup.switcher.services->unset() : QStringList{"*"};
       }},
      {"RemoteServices", [] {
         // Two things can be missing, the server itself or the services it was given. Both end as
         // a null pointer and so as "*", which neither table lists for this seam.
         const RemoteServices* s = test::wiredModels().remote ? test::wiredModels().remote->services() : nullptr;
         return s ? s->unset() : QStringList{"*"};
       }},
      {"ControlServices", [] {
         const ControlServices* s = test::wiredModels().control ? test::wiredModels().control->services() : nullptr;
         return s ? s->unset() : QStringList{"*"};
       }},
      {"ReviewCenter.Services", [] { return test::wiredModels().review.services().unset(); }},
      {"KitBackgroundThreeHost", [] { return test::wiredModels().backgrounds.threeHost.unset(); }},
      {"ContentLinks", [] { return test::wiredModels().held().contents.unset(); }},
      {"StorePageLinks", [] { return test::wiredModels().held().storePage.unset(); }},
      {"SettingsPages", [] {
         QStringList names;
         // Asks only whether each pane has a page, without making one. The services inside the
         // live and interactions pages are read by their own rows, which do make them. A pane
         // added to the settings is checked only once it is added to this list.
         for (SettingsPane pane : {SettingsPane::moments, SettingsPane::live, SettingsPane::page,
                                   SettingsPane::interactions, SettingsPane::api})
           if (!hasSettingsPage(pane, test::wiredModels().held().contents.settings)) names.append(rawValue(pane));
         return names;
       }},
      {"SectionPages", [] {
         // Presence only, as with the settings panes. The cameras page is also made and looked
         // into by the "CameraPageServices" row.
         const SectionPages& sections = test::wiredModels().held().contents.sections;
         return unsetNames({{"cameras", sections.has(AppSection::cameras)},
                            {"market", sections.has(AppSection::market)}});
       }},
  };
}

// The process-wide slots the studio's wiring fills (static slots, `shared()`
// members, what an `install…()` call puts in place), read where their owners
// keep them: no seam's `unset()` sees them.
std::vector<Seam> processHooks() {
  // These rows need no switcher and no parent widget, so the function takes neither. The test
  // appends them to the seams and judges them by the same tables and the same keys.
  return {
      {"MomentEngine", [] { return unsetNames({{"onRecord", bool(test::wiredModels().momentEngine.onRecord)}}); }},
      {"LiveDesk", [] {
         // Asks studioGuestDeck for a deck maker with the models' own parts and checks that it
         // gives one. With guests off it is passed null, and the empty result is what the default
         // install's table lists as "LiveDesk.guestDeckMaker".
         StudioModels& models = test::wiredModels();
         return unsetNames({{"guestDeckMaker", bool(studioGuestDeck(models.guestsOn() ? models.guests.get() : nullptr, models.audio, models.defaults))}});
       }},
      {"PageScene", [] { return unsetNames({{"onRecord", bool(test::wiredModels().pageScene.onRecord)}}); }},
      {"LiveWidget", [] {
         const LiveWidget& w = *test::wiredModels().liveWidget;
         return unsetNames({{"showStudio", bool(w.showStudio)},
                            {"capturedAreas", bool(w.capturedAreas)},
                            {"studioFrame", bool(w.studioFrame)}});
       }},
      {"StudioLiveWindow", [] { return studioLiveWindow(test::wiredModels()).unset(); }},
      {"EditorKitItems", [] { return test::wiredModels().editorKitItems.unset(); }},
      // The quit's steps the wiring adds before the window (the broadcast's
      // and the take's come with the window's quit wiring).
      {"QuitSequence", [] {
         // The steps are found by their exact text, so renaming a step where it is added means
         // renaming it here. Only their presence is checked, not their place in the order of the
         // quit.
         const QStringList steps = QuitSequence::shared().stepNames();
         return unsetNames({{"long work", steps.contains(QStringLiteral("long work"))},
                            {"koruma", steps.contains(QStringLiteral("koruma"))}});
       }},
      // The interactions' scripts speak the interface's language.
      {"InteractionEngine", [] {
         // Every interface language other than English expects Turkish scripts: "en" gives "en",
         // and "tr" or anything else gives "tr". The name is reported when the engine was left on
         // another language than the one worked out here.
         const QString wanted = appLanguage() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("tr");
         return unsetNames({{"language", interaction::InteractionEngine::language() == wanted}});
       }},
      // What a take logs beside its pictures and sound.
      {"TakeFeeds", [] {
         // There are two layers: `takeFeeds()` gives the maker, and the maker gives one take's
         // feeds. An empty maker is not called, since calling an empty std::function throws. A
         // blank TakeFeeds stands in for its result, so the check ends in names and not in an
         // exception.
         const std::function<TakeFeeds()> make = test::wiredModels().record.takeFeeds();
         const TakeFeeds feeds = make ? make() : TakeFeeds{};
         return unsetNames({{"momentsConfig", bool(feeds.momentsConfig)},
                            {"dataGeneration", bool(feeds.dataGeneration)},
                            {"dataValues", bool(feeds.dataValues)},
                            {"chat", bool(feeds.chat)},
                            {"captions", bool(feeds.captions)}});
       }},
      // What main hands the application besides the shell's neighbours.
      {"AppParts", [] {
         // The callbacks are tested for being there and none of them is called, so no launch film,
         // sound or switcher is started by this row. `contents` is a pointer and is null in a
         // default install, as its table says.
         const AppParts& parts = test::wiredParts();
         return unsetNames({{"crashCommandLine", bool(parts.crashCommandLine)},
                            {"launchFilmEnabled", bool(parts.launchFilmEnabled)},
                            {"prepareLaunchSound", bool(parts.prepareLaunchSound)},
                            {"mainWindowWillShow", bool(parts.mainWindowWillShow)},
                            {"makeSwitcher", bool(parts.makeSwitcher)},
                            {"contents", parts.contents != nullptr}});
       }},
      // The maker's service as the crash reports and the updates reach it.
      {"AccountGate", [] {
         StudioModels& models = test::wiredModels();
         // In a default install the first half of the `&&` is false, so "updates.offers" is
         // reported without `updates()` being called, and the table lists it. Otherwise the call
         // makes the update centre and asks it for real.
         return unsetNames({{"crashReports.serviceBase", models.crashReports.hasServiceBase()},
                            // Made on first use: the default install's is never asked for here.
                            {"updates.offers", !test::wiredAsDefaultInstall() && models.updates().hasOffers()}});
       }},
      // Parts that make their own stand-in when given none hold the studio's one.
      {"StudioModels", [] {
         StudioModels& models = test::wiredModels();
         // Null in a default install. Each guest check below tests it first, so nothing is read
         // through a null pointer; the three guest names come out as unset and match the entries
         // of the default install's table.
         const GuestCenter* guests = models.guests.get();
         const StudioSwitcherSetup setup = studioSwitcherSetup(models);
         // Each pair compares identity, not content. A part that quietly made its own frames,
         // audio or vertical picture would look filled to its `unset()` and yet work apart from
         // the rest of the studio; only the address tells the two cases apart. "engine.tracking"
         // is the exception, checked merely for being there.
         return unsetNames({{"switcher.editor", setup.switcher.editor == &models.sceneEdits},
                            {"switcher.frames", setup.switcher.frames == &models.frames},
                            {"renderer.frames", models.renderer.frames == &models.frames},
                            {"kitPreviews.frames", &models.kitPreviews.frames() == &models.frames},
                            {"editorWindows.frames", &models.editorWindows.frames() == &models.frames},
                            {"guests.frames", guests && &guests->frames() == &models.frames},
                            {"engine.live", setup.services.live == models.live.get()},
                            {"engine.vertical", setup.services.vertical == &models.vertical},
                            {"engine.framer", setup.services.framer == &models.framer},
                            {"engine.moments", setup.services.moments == &models.momentEngine},
                            {"engine.tracking", setup.services.tracking != nullptr},
                            {"engine.interactions", setup.services.interactions == models.interactions.exchange()},
                            {"three.interactions", models.threeHost.exchange() == models.interactions.exchange()},
                            {"three.itemSettings", models.threeHost.itemSettings() == models.itemSettings.hold()},
                            {"cameras.sound", setup.cameraSound == &models.audio},
                            {"live.vertical", models.live->services().vertical == &models.vertical},
                            {"guests.audio", guests && guests->audio() == &models.audio},
                            {"guests.returns", guests && guests->returns() == &models.guestReturn}});
       }},
      // The helper the studio starts is the one installed beside it, of its own build, and its
      // repairs are kept in the studio's settings.
      {"VirtualCamera", [] {
         // The folder of the helper depends on where the studio is installed, so only the end of
         // its path is checked, and the version only for not being empty. The settings and the
         // frame store are compared by address, since they have to be the very ones the models
         // hold.
         const VirtualCamera::Setup& setup = test::wiredModels().camera.setup();
         return unsetNames({{"helperPath", setup.helperPath.endsWith(QStringLiteral("/pellavo-camera"))},
                            {"expectedVersion", !setup.expectedVersion.isEmpty()},
                            {"defaults", setup.defaults == &test::wiredModels().defaults},
                            {"store", setup.store == &test::wiredModels().frames}});
       }},
      // The video editor plays where the studio's monitor plays.
      {"FolderVideoEditor", [] {
         // The shell holds the video editor through a more general type, so the cast finds out
         // whether it is the expected class. No editor and an editor of another class both give
         // null and so "*", which fails the test.
         const auto* editor = dynamic_cast<const FolderVideoEditor*>(test::wiredParts().neighbours.videoEditor);
         return editor ? unsetNames({{"soundDevice", bool(editor->desktop().soundDevice)},
                                     {"audio", editor->desktop().audio == &test::wiredModels().audio}})
                       : QStringList{QStringLiteral("*")};
       }},
      {"LiveEnvironment", [] {
         return unsetNames({{"serviceBase", bool(test::wiredModels().live->environment().serviceBase)}});
       }},
      {"ControlServer", [] {
         // Without a control server the `&&` stops before reading `relink`, and the name is
         // reported as unset.
         const StudioModels& models = test::wiredModels();
         return unsetNames({{"relink", models.control && models.control->relink},
                            {"streamDeck", models.streamDeck != nullptr}});
       }},
  };
}

// SwitcherTest supplies `start()`, the switcher that the seams open their pages over.
class WiringTest : public test::SwitcherTest {
 protected:
  // Runs once before the first test of the suite, so the tests below share one wired studio. What
  // one test changes in the models is still there for the next.
  static void SetUpTestSuite() { test::wireStudioOnce(); }
};

// The seams a default install leaves empty besides those above: without the
// maker's account service there are no guests, and nothing the account wires.
const std::map<QString, QString>& unfillableWithoutTheMakersService() {
  // Used on top of unfillable(), never in place of it, and only when the process is wired as a
  // default install. The "*" in "GuestCenter.*" is no wildcard: it is the literal name given for a
  // missing centre. If a guest centre did exist with one empty member, its key would not match and
  // the test would fail.
  static const std::map<QString, QString> reasons = {
      {"GuestCenter.*", "guests come with the maker's account service"},
      {"LiveCenter.guestValues", "guests come with the maker's account service"},
      {"Captions.liveGuests", "caption names follow the guests, which come with the maker's service"},
      {"Captions.captionNames", "caption names follow the guests, which come with the maker's service"},
      {"Captions.speakerName", "caption names follow the guests, which come with the maker's service"},
      {"Captions.speakerSlot", "caption names follow the guests, which come with the maker's service"},
      {"PlanSheet.Services.guests", "a plan's invitation room is a guest room on the maker's service"},
      {"PlanSheet.Services.hasRoom", "a plan's invitation room is a guest room on the maker's service"},
      {"PlanSheet.Services.createRoom", "a plan's invitation room is a guest room on the maker's service"},
      {"PlanSheet.Services.updateRoom", "a plan's invitation room is a guest room on the maker's service"},
      {"PlanSheet.Services.deleteRoom", "a plan's invitation room is a guest room on the maker's service"},
      {"StreamPlanServices.deleteGuestRoom", "a plan's invitation room is a guest room on the maker's service"},
      {"SettingsServices.makeAccountButton", "the account button shows the maker's account"},
      {"StageServices.account", "the account button shows the maker's account"},
      {"ShellServices.account", "the account gate is the maker's service"},
      {"ShellServices.guests", "guests come with the maker's account service"},
      {"ContentLinks.launchStore", "the store is the maker's service"},
      {"EditorEffects.store", "the editor's store effects come from the maker's store"},
      {"Store.StoreLive.studioBusy", "the store's moving previews are the maker's store's"},
      {"LiveDesk.guestDeckMaker", "guests come with the maker's account service"},
      {"AppParts.contents", "the windows' account contents are the maker's service's"},
      {"AccountGate.crashReports.serviceBase", "crash reports are sent to the maker's service"},
      {"AccountGate.updates.offers", "update offers come from the maker's service"},
      {"StudioModels.guests.audio", "guests come with the maker's account service"},
      {"StudioModels.guests.returns", "guests come with the maker's account service"},
      {"StudioModels.guests.frames", "guests come with the maker's account service"},
      {"SideSections.guests", "guests come with the maker's account service"},
  };
  return reasons;
}

TEST_F(WiringTest, EverySeamIsFilledButTheListedMembers) {
  // Starts with every listed key at false and turns a key to true when some seam reports it. Keys
  // still false at the end were listed but not found empty, so the table is checked in both
  // directions.
  std::map<QString, bool> listedStillEmpty;
  for (const auto& [member, reason] : unfillable()) listedStillEmpty[member] = false;
  if (test::wiredAsDefaultInstall())
    for (const auto& [member, reason] : unfillableWithoutTheMakersService()) listedStillEmpty[member] = false;
  // Declared before the rows because some of them keep a reference to it, and because it owns the
  // pages they open. Locals end in reverse order, so the rows go first and the widget with its
  // pages after them.
  QWidget parent;
  std::vector<Seam> all = seams(start(), parent);
  // The rows are moved out of the returned list, which lives until the loop ends and is not used
  // again.
  for (Seam& hook : processHooks()) all.push_back(std::move(hook));
  // One pass can fail for many members: the checks inside are EXPECTs, so a single run shows every
  // empty seam instead of stopping at the first.
  for (const Seam& seam : all) {
    for (const QString& member : seam.unset()) {
      // For example, the seam "ScreenPickerView" reporting "choose" gives
      // "ScreenPickerView.choose". That key is in the table, so the check passes and its mark
      // turns true. A member "foo" there would give a key that is not found, and the failure would
      // print it in full.
      const QString key = QString::fromLatin1(seam.name) + QLatin1Char('.') + member;
      const auto listed = listedStillEmpty.find(key);
      EXPECT_NE(listed, listedStillEmpty.end()) << key.toStdString() << " is left empty by the studio's wiring";
      // The EXPECT above does not end the test, so an unlisted key gets this far with `listed` at
      // the end of the map, which must not be read through.
      if (listed != listedStillEmpty.end()) listed->second = true;
    }
  }
  // A listed member that is filled now leaves the table.
  for (const auto& [member, empty] : listedStillEmpty)
    EXPECT_TRUE(empty) << member.toStdString() << " is filled now: drop it from the table";
}

// The default install, without the maker's service, is wired in a process of
// its own: the wiring is made once a process.
TEST(WiringDefaultInstall, EverySeamIsFilledButTheListedMembers) {
  // Keeps a process that is already wired as the default install from starting a child to do the
  // same again.
  if (test::wiredAsDefaultInstall()) GTEST_SKIP() << "this process is the default install's";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Set in the copy that the child receives, so this process and the other tests in it keep the
  // wiring they have.
  env.insert(QStringLiteral("PELLAVO_WIRING_DEFAULT_INSTALL"), QStringLiteral("1"));
  // The filter is the full name of the fixture's test above, so the two names have to change
  // together. In the child that test runs with the default install's table added, which makes this
  // one body the check for both kinds of install.
  const test::ChildRun run = test::runTestsInChild("WiringTest.EverySeamIsFilledButTheListedMembers", env,
                                                   QStringLiteral("PELLAVO_WIRING_CHILD"));
  // The child's output is added to the failure, because the key of the member at fault is printed
  // there and not in this process.
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

// The studio's models end with their owner, the kit libraries after the
// centres that follow them: a change reported meanwhile reaches no centre that
// has gone. An engine still holding the item settings (on its queue, or made by
// the 3D host) reads nothing more. A process of its own, whose models are its only ones.
TEST(StudioModelsEnd, NoProcessWideHookOutlivesTheModels) {
  // The same test plays both parts. Without the variable it only starts the child and judges its
  // exit code; with it, the body below runs. The name must be the same in the check and in the
  // call, or the child would take the parent's part and start a child of its own.
  if (!qEnvironmentVariableIsSet("PELLAVO_MODELS_CHILD")) {
    const test::ChildRun run = test::runTestsInChild("StudioModelsEnd.*", QProcessEnvironment::systemEnvironment(),
                                                     QStringLiteral("PELLAVO_MODELS_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  // Declared outside the block so that it outlives the models, as an engine's copy of the hold
  // would. It is what the last check reads through.
  std::shared_ptr<const ItemSettingsHold> settings;
  {
    // A second studio beside the shared one would blur what is tested, so this suite does not call
    // wireStudioOnce: these models are built here and end with the block.
    StudioModels models(Defaults::shared(), studioModelMakers());
    EXPECT_TRUE(models.itemSettings.onChange) << "the moment centre follows the item settings";
    settings = models.itemSettings.hold();
    // While the models live the read goes through and returns true. This is the counterpart of the
    // last line, and shows that the false there comes from the models' end.
    EXPECT_TRUE(settings->read([](const ItemSettings&) {}));
    // The lens, transition, look and interaction libraries are the models' own and end with
    // them; a change they report, queued to the centre, still reaches its lists.
    QCoreApplication::processEvents();
    // Read only after the event queue has been emptied, so changes queued while the models were
    // being made are not counted among the four below.
    const int before = models.moments.revision();
    // Each library's hook is called by hand, as the library would call it on a change. No item is
    // really added or removed, so any new revision comes from the hooks alone.
    models.lenses.onChange();
    models.transitions.onChange();
    models.looks.onChange();
    // An ASSERT, because the next line calls the hook: if it is empty the test ends here with a
    // plain failure.
    ASSERT_TRUE(models.interactionLibrary.onChange);
    models.interactionLibrary.onChange();
    // No events have run since the count was taken, so the reports are still waiting. A hook that
    // called the centre directly would already have raised the number.
    EXPECT_EQ(models.moments.revision(), before) << "queued, not run on the reporting thread";
    QCoreApplication::processEvents();
    // Four reports give four revisions, with none merged: if the count was 7, it is still 7 before
    // the events run and 11 after. A library added to this test raises the 4 as well.
    EXPECT_EQ(models.moments.revision(), before + 4);
  }
  // The shared pointer still keeps the hold itself alive, but the settings behind it went with the
  // models. The read has to refuse and return false rather than hand the function settings that
  // are gone. The function does nothing, since only the answer matters.
  EXPECT_FALSE(settings->read([](const ItemSettings&) {}));
}

// The wiring makes the models, and installs the modes that run over them
// (the mode table leaves them empty).
TEST_F(WiringTest, TheModelsAreMadeAndTheLabsOverTheEngineAreInstalled) {
  if (test::wiredAsDefaultInstall()) GTEST_SKIP() << "the models of the default install have no guests";
  StudioModels& models = test::wiredModels();
  // ASSERTs for the two pointers, so the test goes no further without the live centre or the
  // guests.
  ASSERT_NE(models.live, nullptr);
  ASSERT_NE(models.guests, nullptr);
  EXPECT_TRUE(models.guestsOn());
  // The parts told the engine through a seam hear the models' one mix, not one of their own.
  EXPECT_EQ(models.editorWindows.services().audio, &models.audio);
  // The editor windows must hold the models' own objects, so addresses are compared. A separate
  // copy of the effects or libraries would miss whatever the studio changes later in its own.
  EXPECT_EQ(models.editorWindows.services().effects, &models.editorEffects);
  EXPECT_EQ(models.editorWindows.services().libraries, &models.editorLibraries);
  // Written out by hand: a mode that the wiring installs is covered only if its name stands here,
  // spelled as in the mode table.
  for (const char* name : {"crashLabFlags", "targetLabFlags", "widgetLabFlags", "runTakeFlags", "showLabFlags",
                           "updateLabFlags", "replayLabFlags", "momentLabFlags", "editorWindowFlags", "mediaLabFlags",
                           "brollLabFlags", "editorTestFlags", "projectTestFlags", "editorCheckFlags",
                           "shortVideoFlags", "shortPerfFlags", "shortLabFlags", "perfLabFlags", "focusLabFlags",
                           "kitModeFlags", "lookLabFlags", "chatLabFlags", "aiPickLab", "speechLabFlags",
                           "silenceLabFlags", "recordLabFlags", "liveTestFlags", "captionLabFlags",
                           "verticalLabFlags", "secretLabFlags"}) {
    const auto entries = modeEntries();
    // The names are C strings, so strcmp compares their text; `==` would compare addresses, which
    // may differ for equal names.
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [name](const ModeEntry& e) { return std::strcmp(e.name, name) == 0; });
    // A name missing from the table ends the test here, before the entry is read through. A name
    // that is present but has nothing to run is only noted by the EXPECT below, and the loop goes
    // on to the remaining modes.
    ASSERT_NE(entry, entries.end()) << name;
    EXPECT_TRUE(entry->run) << name << " is left empty by the studio's wiring";
  }
}

}  // namespace
}  // namespace pellavo
