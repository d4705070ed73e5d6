#include "app/wiring/MomentWiring.h"

#include "app/CommandLineModes.h"
#include "app/engine/StudioModels.h"
#include "app/wiring/ShellHeld.h"
#include "app/labs/UpdateLab.h"
#include "app/wiring/KitWiring.h"
#include "app/wiring/LiveSettingsLinks.h"
#include "app/wiring/RecordingTake.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/ItemSettingsCard.h"
#include "app/settings/LiveSettings.h"
#include "app/settings/MomentsSettings.h"
#include "app/settings/SettingsPane.h"
#include "app/shell/Neighbours.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "diagnostics/labs/windows/RemoveLab.h"
#include "diagnostics/replay/ReplayLab.h"
#include "editor/window/VideoEditorWindows.h"
#include "kits/library/ItemSettings.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/lab/MomentCellsLab.h"
#include "onair/moments/lab/MomentLab.h"
#include "onair/moments/views/MomentRow.h"
#include "onair/moments/views/MomentTable.h"
#include "onair/moments/views/MomentsSection.h"
#include "output/takes/Take.h"
#include "speech/captions/Captions.h"
#include "store/marketplace/views/MarketplaceView.h"
#include "engine/compositor/lab/PerfLab.h"
#include "engine/recording/RecordCenter.h"
#include "studio/stage/StageServices.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>

namespace pellavo {

namespace {

// The studio menus' view of the moment centre.
class StudioMomentModel : public MomentModel {
 public:
  explicit StudioMomentModel(MomentCenter& center) : center_(center) {}
  std::vector<MomentButton> tapMoments() const override { return buttons(center().fireMoments()); }
  std::vector<MomentButton> holdMoments() const override { return buttons(center().holdMoments()); }
  void fire(const QString& id) override { center().fire(id); }
  void start() override { center().start(); }

 private:
  MomentCenter& center() const {
    MomentCenter& mc = center_;
    if (!joined_) {
      joined_ = true;
      QObject::connect(&mc, &MomentCenter::revisionChanged, this, &Neighbour::changed);
    }
    return mc;
  }
  static std::vector<MomentButton> buttons(const std::vector<Moment>& moments) {
    std::vector<MomentButton> out;
    for (const Moment& m : moments)
      out.push_back({m.id, m.title, m.hold ? m.hold->key : std::nullopt});
    return out;
  }
  MomentCenter& center_;
  mutable bool joined_ = false;
};

}  // namespace

std::unique_ptr<MomentModel> makeStudioMomentModel(MomentCenter& center) {
  return std::make_unique<StudioMomentModel>(center);
}

PerfLabContext studioPerfLabContext(StudioModels& models) {
  PerfLabContext context = perfLabContext(models.defaults);
  // `--perflab moments <s>`: the idle tiles' load, leaving the user's settings alone.
  context.momentCells = [&mc = models.moments, &triggers = models.momentTriggers](
                            double seconds, const std::function<void(const QString&)>& out) {
    mc.transient = true;
    triggers.transient = true;
    return runMomentCellsLab(mc, seconds, out);
  };
  context.backgrounds = labBackgroundServices(models.backgrounds);
  return context;
}

void wireMoments(StudioModels& models) {
  MomentCenter& moments = models.moments;
  // The installed moments, which the settings pages list, order and hide.
  MomentLibrary& library = models.momentLibrary;
  // Stream events bound to a moment fire it in the studio's centre.
  models.momentTriggers.services().fire = [&moments](const QString& id) { moments.fire(id); };
  // With automatic alerts on, a bound event's alert card goes on air.
  models.momentTriggers.services().pushAlert = [&overlay = models.overlay](const ChatMessage& m) {
    overlay.pushAlert(m);
  };
  // The settings and removal labs show and change the studio's centre.
  installModeEntry("updateLabFlags", [&moments, &triggers = models.momentTriggers, &hub = models.chat,
                                      &window = *models.liveWidget, &kits = models.kits,
                                      &store = models.store, &data = models.data,
                                      &alerts = models.alertLooks, &library,
                                      &rows = models.momentRows, &settings = models.itemSettings,
                                      &defaults = models.defaults](const CommandLine& line) {
    return UpdateLab::runFlags(line,
                               {moments, triggers, hub, window, kits, store, data, alerts, library, rows, settings, defaults});
  });
  MomentEngine::Engine& engine = models.momentEngine;
  // The take that records moment requests, which come from any thread; a copy shares what it watches.
  RecordingTake recording;
  recording.watch(models.record);
  engine.onRecord = [recording](const MomentEngine::Event& event) {
    if (const std::shared_ptr<Take> take = recording.current()) take->recordMoment(event.toJson(), event.time);
  };
  // The moment labs play in the studio's engine, with the settings its centre gave it.
  installModeEntry("momentLabFlags", [&engine, &library, &effects = models.audio.mixState().effects()](const CommandLine& line) {
    return momentLabFlags(line, engine, library, effects);
  });
  installModeEntry("replayLabFlags", [&engine, &scenes = models.renderer](const CommandLine& line) {
    return ReplayLab::enter(line, engine, scenes);
  });
  // The side panel's moments: a click on a tile plays its moment on the program.
  models.stageServices.sidePanel.sections[SideSection::moments] = [&moments](const SidePanelContext& context,
                                                                             QWidget* parent) -> QWidget* {
    return new MomentsSection(moments, context.actions.configureMoments, context.actions.momentsStore,
                              parent);
  };
  models.momentRows.settings = &models.defaults;
  // A moment's settings popover: its kit settings and, with sound, the sound switch.
  models.momentRows.settingsContent = [&settings = models.itemSettings, &held = models.held()](const Moment& m,
                                                                                              QWidget* parent) -> QWidget* {
    ItemSettingsCard::Options options;
    options.hasSound = m.clip || !m.layers.empty();
    return new ItemSettingsCard(settings, m.id, m.settings, options, {}, held.switcher.data(), parent);
  };
  // A moment of the video editor's inspector: its kit settings inline, the inspector's own sound switch beside them.
  VideoEditorWindows::Services editor = models.editorWindows.services();
  editor.kitSettingsCard = [&stored = models.itemSettings, &held = models.held()](
                               const QString& id, const std::vector<KitSetting>& settings,
                               std::function<void()> changed) -> QWidget* {
        ItemSettingsCard::Options options;
        options.compact = true;
        return new ItemSettingsCard(stored, id, settings, options, std::move(changed), held.switcher.data());
      };
  models.editorWindows.setHooks(std::move(editor));
  registerSettingsPage(models.held().contents.settings, SettingsPane::moments,
                       [&moments, &library, &data = models.data, &rows = models.momentRows](
                           Switcher& sw, SettingsServices&, QWidget* parent) -> QWidget* {
    // The snapshot harness's "momentdrag" shows the first row dragged down 1.6 rows.
    MomentTable::PresetDrag drag;
    if (uiSnapshotOptions().contains(QStringLiteral("momentdrag"))) drag = std::pair<int, double>{0, 1.6};
    auto* page = new MomentsSettings(moments, library, data, rows, [&sw] { openStore(sw); }, parent, drag);
    // "momentpopover=data" or "=settings": the first row's popover (for settings, the first row
    // with settings) opens once the page is on screen.
    if (const QString which = uiSnapshotOptions().value(QStringLiteral("momentpopover")); !which.isEmpty()) {
      QPointer<MomentsSettings> weak(page);
      QTimer::singleShot(1200, page, [weak, which] {
        if (!weak) return;
        const auto rows = weak->table()->rows();
        for (MomentRow* row : rows) {
          if (which == QLatin1String("settings")) {
            // The popover of the first moment with settings; none opens when no moment has any.
            if (!row->hasSettings()) continue;
            row->openSettings();
          } else {
            row->stampField()->edit()->setFocus();
            row->openLiveData();
          }
          break;
        }
      });
    }
    return page;
  });
  registerSettingsPage(models.held().contents.settings, SettingsPane::live, [&moments, &library, &triggers = models.momentTriggers, &window = *models.liveWidget,
                                             &hub = models.chat, &overlay = models.overlay,
                                             &alerts = models.alertLooks, &market = models.marketRoute,
                                             &settings = models.itemSettings, &defaults = models.defaults](Switcher& sw, SettingsServices&, QWidget* parent) -> QWidget* {
    // The alert rows open the store on its alerts.
    LiveSettingsServices links = liveSettingsLinks(
        window, hub, &overlay, alerts, settings, &sw,
        [&sw, &market] { MarketplaceView::showMarket(sw, market, StoreRoute::category(QStringLiteral("uyarilar"))); },
        parent);
    return new LiveSettings(triggers, moments, library, defaults,
                            std::move(links), parent);
  });
  // Every recognition result, for the voice phrases.
  models.captions.services().hearVoice = [&moments](const QString& text) { moments.heard(text); };
  installModeEntry("perfLabFlags",
                   [&models](const CommandLine& line) { return perfLabFlags(line, studioPerfLabContext(models)); });
  RecordCenter& record = models.record;
  record.setTakeFeeds([inner = record.takeFeeds(), &engine] {
    TakeFeeds feeds = inner ? inner() : TakeFeeds{};
    feeds.momentsConfig = [&engine] { return std::optional<QJsonObject>(engine.config().toJson()); };
    return feeds;
  });
}

}  // namespace pellavo
