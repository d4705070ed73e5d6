/*
 * Joins the interaction centre to the rest of the studio. One function sets the scripts' language,
 * registers the side panel section and the settings page as factories, installs the take run lab's
 * mode entry and connects the signals that end runs. The factories and slots keep references into
 * `models`, so the models must outlive them. The live centre, the tracking and the audio scope are
 * read during the call itself and have to exist by then. The last step wraps the recording's take
 * hook, so interaction runs are attached after whatever was hooked up before.
 */
#include "app/wiring/InteractionWiring.h"

#include "app/CommandLineModes.h"
#include "app/engine/StudioEngine.h"
#include "app/engine/StudioModels.h"
#include "app/wiring/ShellHeld.h"
#include "vision/tracking/StudioTracking.h"
#include "audio/engine/AudioCenter.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/InteractionSettings.h"
#include "app/settings/SettingsPane.h"
#include "chat/hub/ChatHub.h"
#include "onair/chat/ChatOnAir.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/interactions/InteractionRecord.h"
#include "onair/interactions/views/InteractionsSection.h"
#include "onair/moments/center/MomentCenter.h"
#include "diagnostics/runtake/RunTakeLab.h"
#include "kits/interactions/InteractionLibrary.h"
#include "live/golive/LiveCenter.h"
#include "output/takes/Take.h"
#include "engine/recording/RecordCenter.h"
#include "studio/stage/StageServices.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace pellavo {

namespace {

using interaction::InteractionCenter;

}  // namespace

// Both broadcast links hold `live` by reference, so it must outlive the returned struct.
InteractionSettingsServices interactionSettingsLinks(LiveCenter& live, std::function<void()> openStore) {
  InteractionSettingsServices links;
  // Asked afresh at each call; a phase other than idle counts as streaming, whatever it is.
  links.streaming = [&live] { return !live.broadcast().phase().isIdle(); };
  // The connection ends with `context`, so a pane that has been destroyed is not called. `changed`
  // gets no phase and has to ask `streaming` again.
  links.watchStreaming = [&live](QObject* context, std::function<void()> changed) {
    QObject::connect(&live.broadcast(), &LiveBroadcast::phaseChanged, context, std::move(changed));
  };
  links.openStore = std::move(openStore);
  return links;
}

void wireInteractions(StudioModels& models) {
  // Two outcomes: "en" stays "en", and another application language gives the scripts "tr".
  interaction::InteractionEngine::language() = appLanguage() == QLatin1String("en") ? QStringLiteral("en")
                                                                                    : QStringLiteral("tr");
  InteractionCenter& ic = models.interactions;
  MomentCenter& moments = models.moments;
  interaction::InteractionLibrary& library = models.interactionLibrary;
  models.stageServices.sidePanel.sections[SideSection::interactions] = [&ic, &moments, &library](const SidePanelContext& context,
                                                                                                 QWidget* parent) -> QWidget* {
    return new interaction::InteractionsSection(ic, &moments,
                                                library,
                                                context.actions.configureInteractions, parent);
  };
  // Dereferenced here, so the live centre must be made before this call.
  LiveCenter& live = *models.live;
  registerSettingsPage(models.held().contents.settings, SettingsPane::interactions, [&ic, &moments, &live, &library](Switcher& sw, SettingsServices&, QWidget* parent) -> QWidget* {
    return new InteractionSettings(ic, &moments,
                                   library,
                                   interactionSettingsLinks(live, [&sw] { openStore(sw); }), &sw, parent);
  });

  // The take run lab's interaction runs in the studio's centre, its take in the studio's recording.
  installModeEntry("runTakeFlags", [&ic, &record = models.record, &engine = models.momentEngine,
                                    &backgrounds = models.backgrounds, &threeHost = models.threeHost,
                                    &libraries = models.editorLibraries,
                                    &overlay = models.overlay, &scenes = models.renderer,
                                    &chat = models.chatFeed, &captions = models.captionFeed,
                                    &settings = models.defaults, tracking = models.tracking(),
                                    scope = models.audio.scope()](const CommandLine& line) {
    StudioEngineServices services;
    services.scope = scope;
    services.moments = &engine;
    services.liveOverlay = liveOverlayLayer(overlay);
    services.interactions = ic.exchange();
    services.tracking = tracking;
    // `drawn` and `output` are passed on by address, so both must outlive the engine made from
    // them. The services are copied into the closure.
    const auto makeEngine = [services, &settings](const RendererServices& drawn, const LiveOutput& output) {
      Compositor::Options options;
      options.rendererServices = &drawn;
      options.output = &output;
      options.store = drawn.frames;
      return makeStudioEngine(settings, std::move(options), services);
    };
    return RunTakeLab::runTakeFlags(line, {makeEngine, ic, record, backgrounds, threeHost, libraries, scenes, chat, captions});
  });

  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &ic, [&ic] { ic.endAll(); });
  // A kit removed from the library ends its runs; the centre raises the revision after every library change.
  QObject::connect(&moments, &MomentCenter::revisionChanged, &ic, [&ic, &library] {
    // The runs are listed before the loop, so ending one does not disturb the walk. A revision
    // raised for another reason finds its items still in the library and ends nothing.
    const QList<interaction::InteractionRun*> runs = ic.runs();
    for (interaction::InteractionRun* run : runs)
      if (!library.item(run->item.id)) ic.end(run);
  });

  // The snapshot harness's "interaction=live" or "=sim": the first installed item starts once the studio shows.
  if (const QString how = uiSnapshotOptions().value(QStringLiteral("interaction")); !how.isEmpty()) {
    // With `ic` as context the timer is dropped if the centre goes first. The items are read when
    // it fires, and an empty library starts nothing.
    QTimer::singleShot(600, &ic, [&ic, &library, how] {
      const auto items = library.items();
      if (!items.empty()) ic.start(items.front(), std::nullopt, how == QLatin1String("sim"));
    });
  }

  RecordCenter& record = models.record;
  // The hook already set is read into `inner` before the new one replaces it; without that capture
  // the earlier attachment would be lost.
  record.setAttachTake([inner = record.attachTake(), exchange = ic.exchange()](const std::shared_ptr<Take>& take) {
    std::function<void()> detach = inner ? inner(take) : std::function<void()>{};
    std::function<void()> runs = interaction::attachInteractionRuns(exchange, take);
    // Detaching runs in reverse: the interaction runs, attached last, leave first. `detach` is
    // empty when there was no earlier hook or it returned nothing to call.
    return [detach, runs] {
      runs();
      if (detach) detach();
    };
  });
}

}  // namespace pellavo
