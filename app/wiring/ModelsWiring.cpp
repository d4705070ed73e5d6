/*
 * Builds the studio's models, each factory passing its model the neighbours it works with, and
 * gathers the factories in the table that studioModelMakers returns. Many links are callbacks
 * holding plain references or pointers, so a neighbour must outlive the model that calls it. The
 * moment centre needs its engine, triggers and libraries first, and the interaction centre needs
 * the moment centre. Changes in looks, interactions and item settings come back to the moment
 * centre as queued calls.
 */
#include "app/wiring/ModelsWiring.h"

#include "app/shell/AppIdentity.h"
#include "app/vcam/VirtualCamera.h"
#include "app/wiring/KitLibraryWiring.h"
#include "app/wiring/ShellHeld.h"
#include "audio/engine/AudioCenter.h"
#include "audio/sfx/SFX.h"
#include "onair/interactions/InteractionCenter.h"
#include "platforms/account/Platform.h"
#include "sources/screen/capture/X11WindowList.h"
#include "sources/screen/guard/SecretGuard.h"
#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "chat/overlay/LiveOverlay.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/looks/LookLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "vision/tracking/FrameHistory.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "engine/livedata/DataSources.h"
#include "engine/recording/RecordCenter.h"
#include "studio/mixer/AVSyncCenter.h"
#include "support/Defaults.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace pellavo {

std::unique_ptr<AudioCenter> makeAudioCenter(Defaults& defaults) {
  // Made here, not started: the shell's start task starts it once the window shows.
  return std::make_unique<AudioCenter>(defaults);
}

// The clap and lip measurements write their delays into the studio's mix.
std::unique_ptr<AVSyncCenter> makeSyncCenter(Defaults& defaults, AudioCenter& audio, FrameStore& frames) {
  return std::make_unique<AVSyncCenter>(audio, defaults, frames);
}

std::unique_ptr<SecretGuard> makeSecretGuard(Defaults& defaults, FrameStore& frames) {
  QStringList accounts;
  // Each platform gives three names of the form platform.item: one whose toString() is `abc` adds
  // `abc.streamKey`, `abc.clientSecret` and `abc.appBearer`. A platform added to kAllPlatforms is
  // covered without a change here, but a new kind of secret must be added to the inner list.
  for (Platform p : kAllPlatforms)
    for (const char* item : {"streamKey", "clientSecret", "appBearer"})
      accounts << toString(p) + QLatin1Char('.') + QLatin1String(item);
  // On X11 the guard finds password managers' windows in the window
  // manager's stacking list; elsewhere no window list is offered.
  std::shared_ptr<WindowList> windows;
  // The platform name is empty until the application object exists, so calling this earlier would
  // leave `windows` null on X11 too.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) windows = std::make_shared<screen::X11WindowList>();
  return std::make_unique<SecretGuard>(SecretGuard::studioServices(defaults, accounts, std::move(windows), frames));
}

std::unique_ptr<ChatHub> makeChatHub(Defaults& defaults, ChatFeed& feed) {
  auto made = std::make_unique<ChatHub>(defaults, feed);
  made->setReaderSetup(ChatHub::ReaderSetup::fromSettings(defaults));
  return made;
}

std::unique_ptr<ChatDemo> makeChatDemo(ChatHub& hub, ChatFeed& feed) { return std::make_unique<ChatDemo>(hub, feed); }

std::unique_ptr<CaptionDemo> makeCaptionDemo(CaptionFeed& feed) { return std::make_unique<CaptionDemo>(feed); }

std::unique_ptr<LiveOverlay> makeLiveOverlay(const AlertLibrary& alerts, const ItemSettings& settings, SFX& effects) {
  return std::make_unique<LiveOverlay>(&alerts, &settings, &effects);
}

std::unique_ptr<RecordCenter> makeRecordCenter(Defaults& defaults, AudioCenter& audio, LiveOutput& output,
                                               FrameStore& frames) {
  RecordServices n;
  n.output = &output;
  // The channels are asked for at each call, so they follow the mixer, whereas the sound tap in
  // the next line is fetched once, here.
  n.audioChannels = [&audio] { return runningMixerChannels(audio); };
  n.sound = audio.heldLiveTap();
  n.frames = &frames;
  return std::make_unique<RecordCenter>(std::move(n), defaults);
}

std::unique_ptr<MomentEngine::Engine> makeMomentEngine(const MomentLibrary& library, BodyTracker& bodies,
                                                       FrameHistory& history, SFX& effects, VoiceFX& voice,
                                                       const DataSources& data) {
  // The engine gets a lookup by id, not the moments themselves, so it finds what the library holds
  // at the time of asking.
  auto made = std::make_unique<MomentEngine::Engine>(false, [&library](const QString& id) { return library.moment(id); },
                                                     &effects, &voice);
  made->tracker = &bodies;
  made->history = &history;
  made->values = data.live();
  return made;
}

std::unique_ptr<MomentTriggers> makeMomentTriggers(Defaults& defaults, const MomentLibrary& library) {
  MomentTriggers::Services links;
  links.moment = [&library](const QString& id) { return library.moment(id); };
  return std::make_unique<MomentTriggers>(defaults, std::move(links));
}

std::unique_ptr<MomentCenter> makeMomentCenter(Defaults& defaults, LiveOverlay& overlay, AudioCenter& audio,
                                               Captions& captions, MomentEngine::Engine& engine, MomentTriggers& triggers,
                                               LookLibrary& looks, MomentLibrary& library, ItemSettings& settings,
                                               FrameHistory& history) {
  MomentCenter::Services links;
  links.engine = &engine;
  links.library = &library;
  links.defaults = &defaults;
  links.triggers = [&triggers] { return &triggers; };
  links.triggerListening = [&captions](bool on) { captions.setTriggerListening(on); };
  links.monitorChosen = [&audio] { return audio.monitorUID().has_value(); };
  // This callback and the two like it below write straight into the mix's effects and the frame
  // history, so `audio` and `history` must outlive the centre that calls them.
  links.effectVolume = [&effects = audio.mixState().effects()](float v) { effects.volume.store(v); };
  links.playLocally = [&effects = audio.mixState().effects()](bool on) { effects.playLocally.store(on); };
  links.armFrameHistory = [&history](bool on) { history.armed.store(on); };
  links.itemValues = [&settings](const QString& id) { return settings.values(id); };
  // sweepUnused: the store client joins from above (setSweepUnused).
  links.alertShown = [&overlay](std::function<void(const ChatMessage&)> hook) {
    overlay.setOnAlertShown(std::move(hook));
  };
  auto owned = std::make_unique<MomentCenter>(std::move(links));
  // The plain pointer stays valid after `owned` is returned, since moving a unique_ptr doesn't
  // move the object it holds.
  MomentCenter* made = owned.get();
  // Queued onto the centre's own thread, so a change reported from inside another call or thread
  // is handled later, by the event loop; Qt discards a call still waiting when the centre is
  // destroyed. The new values are applied before the revision is raised, so whoever reacts to the
  // revision finds them in place.
  settings.onChange = [made] {
    QMetaObject::invokeMethod(made, [made] {
      made->applyItemSettings();
      made->raiseRevision();
    }, Qt::QueuedConnection);
  };
  const auto revise = [made] { QMetaObject::invokeMethod(made, [made] { made->raiseRevision(); }, Qt::QueuedConnection); };
  looks.setOnChange(revise);
  return owned;
}

// Queuing covers only calls already posted: posting one needs a living centre as its target, so
// these hooks must be emptied before the centre is destroyed. The looks' hook was set by
// makeMomentCenter, the interactions' by makeInteractionCenter.
void unhookMomentCenter(LookLibrary& looks, interaction::InteractionLibrary& interactions) {
  // The looks and interactions end after the moment centre; a change they
  // report meanwhile must not reach a centre that has gone.
  looks.setOnChange({});
  interactions.onChange = nullptr;
}

std::unique_ptr<interaction::InteractionCenter> makeInteractionCenter(MomentCenter& moments, DataSources& data,
                                                                      ItemSettings& settings,
                                                                      interaction::InteractionLibrary& library,
                                                                      std::shared_ptr<SFX> effects) {
  interaction::InteractionCenter::Services links;
  // `say` comes with the chat's sender, made once the go-live centre is (wireLiveLinks).
  links.fireMoment = [&moments](const QString& id) { moments.fire(id); };
  links.values = [&data](const DataValues& values) { data.setInteractionValues(values); };
  MomentCenter* made = &moments;
  // A change in the interaction library raises the moment centre's revision, not one of the
  // interaction centre, so `moments` is the target of the queued call.
  library.onChange = [made] { QMetaObject::invokeMethod(made, [made] { made->raiseRevision(); }, Qt::QueuedConnection); };
  return std::make_unique<interaction::InteractionCenter>(library, std::move(links), &settings, std::move(effects));
}

// The helper installed beside this binary, which must be of this very build.
std::unique_ptr<VirtualCamera> makeVirtualCamera(Defaults& defaults, FrameStore& frames) {
  VirtualCamera::Setup setup;
  setup.defaults = &defaults;
  setup.store = &frames;
  setup.helperPath = QCoreApplication::applicationDirPath() + QStringLiteral("/pellavo-camera");
  // Version and build are joined by a slash, so version 2.1 with build 340 is expected as
  // `2.1/340`, and a change in either one alters the expected text.
  setup.expectedVersion = appVersion() + QLatin1Char('/') + appBuild();
  return std::make_unique<VirtualCamera>(setup);
}

// Only the functions are stored, so nothing is made until an entry is called. Each function's
// parameters must fit its field in Makers, so the two change together. unhookMoments is the one
// entry that takes links apart.
StudioModels::Makers studioModelMakers() {
  StudioModels::Makers makers;
  makers.audio = makeAudioCenter;
  makers.momentEngine = makeMomentEngine;
  makers.momentTriggers = makeMomentTriggers;
  makers.sync = makeSyncCenter;
  makers.guard = makeSecretGuard;
  makers.chat = makeChatHub;
  makers.demo = makeChatDemo;
  makers.captionDemo = makeCaptionDemo;
  makers.overlay = makeLiveOverlay;
  makers.record = makeRecordCenter;
  makers.moments = makeMomentCenter;
  makers.unhookMoments = unhookMomentCenter;
  makers.interactions = makeInteractionCenter;
  makers.camera = makeVirtualCamera;
  makers.lenses = makeLensLibrary;
  makers.transitions = makeTransitionLibrary;
  makers.held = makeShellHeld;
  return makers;
}

}  // namespace pellavo
