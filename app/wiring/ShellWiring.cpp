#include "app/wiring/ShellWiring.h"

#include "agent/chat/AgentChat.h"
#include "agent/core/AgentSetup.h"
#include "app/AccountLink.h"
#include "app/CommandLineModes.h"
#include "app/StudioFiles.h"
#include "app/actioncams/IngestLink.h"
#include "app/content/SideRail.h"
#include "app/content/StudioContent.h"
#include "app/crash/CrashCommandLine.h"
#include "app/crash/CrashLab.h"
#include "app/crash/CrashNeighbour.h"
#include "app/crash/CrashReports.h"
#include "app/engine/StudioEngine.h"
#include "app/launchfilm/LaunchFilmHook.h"
#include "app/settings/SettingsRoute.h"
#include "app/shell/AppWindows.h"
#include "app/shell/PellavoApp.h"
#include "app/shell/StudioAudio.h"
#include "app/updater/AccountUpdateOffers.h"
#include "app/updater/UpdateCenter.h"
#include "app/vcam/VirtualCamera.h"
#include "app/wiring/ControlWiring.h"
#include "app/wiring/GuestWiring.h"
#include "app/wiring/KitLibraryWiring.h"
#include "app/wiring/KitWiring.h"
#include "app/wiring/LiveWiring.h"
#include "app/wiring/ModelsWiring.h"
#include "app/wiring/RemoteWiring.h"
#include "app/wiring/ReviewWiring.h"
#include "app/wiring/ScreensWiring.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/ThreeWiring.h"
#include "app/wiring/UnderLock.h"
#include "audio/devices/AudioDevice.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "onair/chat/ChatOnAir.h"
#include "editor/panels/EditorEffects.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentEngine.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/page/PageLibrary.h"
#include "kits/transition/KitTransitionVideoFile.h"
#include "kits/transition/TransitionLibrary.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/feeds/CategoryCatalog.h"
#include "platforms/feeds/PlanNotifier.h"
#include "platforms/feeds/StreamPlans.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/LiveWidget.h"
#include "guests/model/GuestCenter.h"
#include "guests/peer/GuestReturn.h"
#include "guests/views/GuestDoorPanel.h"
#include "live/golive/LiveCenter.h"
#include "live/pageview/PageCenter.h"
#include "live/planning/PlanPanel.h"
#include "control/api/ControlServer.h"
#include "control/api/StreamDeckLink.h"
#include "control/remote/RemoteServer.h"
#include "output/rtmp/ingest/RTMPServer.h"
#include "store/client/StoreCenter.h"
#include "store/review/ReviewCenter.h"
#include "sources/actioncams/ActionCameraServices.h"
#include "sources/cameras/CameraFormat.h"
#include "editor/document/EditorLibraries.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/testpattern/TestPatternSource.h"
#include "vision/tracking/FrameHistory.h"
#include "vision/tracking/StudioTracking.h"
#include "sources/wifi/WiFiNetworks.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/whisper/WhisperModel.h"
#include "studio/canvaszoom/CanvasZoom.h"
#include "engine/frames/FrameStore.h"
#include "engine/livedata/DataSources.h"
#include "engine/livedata/LiveSnapshot.h"
#include "studio/mixer/AVSyncCenter.h"
#include "engine/recording/RecordCenter.h"
#include "studio/stage/StageServices.h"
#include "studio/sidepanel/LiveRoute.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/LiveLink.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/Switcher.h"
#include "engine/vertical/AutoFramer.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Paths.h"

#include <QCoreApplication>
#include <QPointer>

#include <map>
#include <memory>
#include <mutex>

namespace pellavo {

// The switcher's neighbours that exist now; the others keep their absent forms.
class StudioSwitcherServices final : public KitTransitionServices {
 public:
  StudioSwitcherServices(VirtualCamera& camera, LiveCenter& live, RecordCenter& record, AVSyncCenter& sync,
                         Captions& captions, const std::unique_ptr<GuestCenter>& guests,
                         const std::unique_ptr<RemoteServer>& remote, RTMPServer& ingest,
                         const TransitionLibrary& transitions, const ItemSettings& itemSettings, SFX& effects,
                         CameraFormatNotices& cameraNotices, StudioScreens& screens, FrameHistory& history,
                         FrameStore& frames, Defaults& settings, std::shared_ptr<const LiveSnapshot> values)
      : KitTransitionServices(camera, transitions, itemSettings, effects), live_(live), record_(record), sync_(sync), captions_(captions),
        guests_(guests), remote_(remote), cameraNotices_(cameraNotices), screens_(screens), history_(history),
        frames_(frames), settings_(settings), values_(std::move(values)) {
    // Restored cameras start their drivers while the switcher is made.
    actionCameras_.setIngest(ingestOf(ingest));
  }
  QStringList unset() const override { return unsetMethods<StudioSwitcherServices>(); }
  // A running recording counts as use of the cameras it shows.
  bool isRecording() override { return record_.isRecording(); }
  // Guests watching their return feed need the program at its full rate.
  bool guestReturnBusy() override { return guests_ && guests_->returnBusy(); }
  // A broadcast starting, on the air or ending uses the picture, window or not.
  bool broadcastActive() override { return !live_.broadcast().phase().isIdle(); }
  // Text layers are fitted to the texts they show, live values filled in.
  QString fillDataTemplate(const QString& text) override { return values_->fill(text); }
  // Networks handed to cameras are kept for the next time (the password in the keychain).
  void saveWiFiNetwork(const QString& name, const QString& password) override { WiFiNetworks(settings_).save(name, password); }
  // Simulated cameras draw a moving test pattern under their own identifier.
  void startTestPattern(const QString& id, const QString& title, const QString& subtitle, double hue) override {
    // A driver's last report may still arrive while the studio quits.
    if (!quitting_) {
      auto& source = patterns_[id];
      source = std::make_unique<TestPatternSource>(id, title, subtitle, hue, frames_);
      source->start();
    }
  }
  void setTestPatternPeriod(const QString& id, double seconds) override {
    if (auto it = patterns_.find(id); it != patterns_.end()) it->second->setPeriod(seconds);
  }
  void stopTestPattern(const QString& id) override {
    if (auto it = patterns_.find(id); it != patterns_.end()) {
      it->second->stop();
      patterns_.erase(it);
    }
  }

  // A phone that asked for pictures lately keeps the cameras awake.
  // The command-line modes, which also check, have no phone server.
  double remoteLastThumb() override { return remote_ ? remote_->lastThumb() : -100; }

  // Action cameras: their drivers report to the switcher that `reportsTo` names.
  // Drivers restored while the switcher is made report once it is there.
  void reportsTo(Switcher& sw) {
    underLock(sinksLock_, [this, &sw] {
      for (const QString& kind : CameraList::addableCameras()) sinks_[kind] = sw.cameraList().reportSink(kind);
    });
    // A driver's thread ends while the application and its network stack still
    // exist, and a test pattern's (it draws with the application's fonts into
    // the frame store that the engine's taps read) before either goes.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitContext_, [this] {
      for (const QString& kind : CameraList::addableCameras()) actionCameras_.stopDriver(kind);
      quitting_ = true;
      for (auto& [id, pattern] : patterns_) pattern->stop();
      patterns_.clear();
    });
  }
  void startDriver(const QString& kind) override { actionCameras_.startDriver(kind); }
  void stopDriver(const QString& kind) override { actionCameras_.stopDriver(kind); }
  bool goProCredentialsStored() override { return actionCameras_.goProCredentialsStored(); }
  // A network handed to a DJI camera starts its set-up at once; an Insta360's driver hands it over.
  int giveDriversWiFi(const QString& kind, const QString& name, const QString& password) override {
    return actionCameras_.giveWiFi(kind, name, password);
  }
  bool instaStateStored() override { return actionCameras_.instaStateStored(); }

  // A kit transition that reads past program pictures keeps the history recording.
  void setFrameHistoryArmedForTransition(bool armed) override { history_.armedForTransition = armed; }
  // A transition kit's video: dropped when the switcher stops using it, and
  // its first frames decoded ahead while it waits for the next switch.
  void resetTransitionVideo(const std::shared_ptr<KitTransitionVideo>& video) override {
    if (auto file = std::dynamic_pointer_cast<KitTransitionVideoFile>(video)) file->reset();
  }
  void primeTransitionVideo(const std::shared_ptr<KitTransitionVideo>& video) override {
    if (auto file = std::dynamic_pointer_cast<KitTransitionVideoFile>(video)) file->primeIfIdle();
  }

  // The captions listen only while some scene holds a caption layer.
  void setCaptionLayers(bool on) override { captions_.setHasLayers(on); }

  // A screen capture runs exactly while some scene uses its source.
  void syncScreenStreams(const QSet<QString>& ids) override { pellavo::syncScreenStreams(screens_, ids); }

  // The background lip check: its 30 s timer, runs also in the background while on the air.
  void startAVSyncSuggestions() override {
    sync_.isLive = [&live = live_] { return live.broadcast().phase().isLive(); };
    sync_.startSuggestionTimer();
  }

 private:
  LiveCenter& live_;
  RecordCenter& record_;
  AVSyncCenter& sync_;
  Captions& captions_;
  const std::unique_ptr<GuestCenter>& guests_;  // empty without the maker's guest service
  const std::unique_ptr<RemoteServer>& remote_;  // empty in the command-line modes
  std::map<QString, std::unique_ptr<TestPatternSource>> patterns_;
  bool quitting_ = false;
  std::mutex sinksLock_;
  std::map<QString, ActionCameraServices::Sink> sinks_;
  CameraFormatNotices& cameraNotices_;  // before the drivers, whose USB roads hear it
  StudioScreens& screens_;
  FrameHistory& history_;  // the models', which outlive these services
  FrameStore& frames_;     // the models', where the test patterns and the drivers put their pictures
  Defaults& settings_;     // the models', where the networks' names and the drivers' settings are kept
  const std::shared_ptr<const LiveSnapshot> values_;  // the data sources' published values
  ActionCameraServices actionCameras_{cameraNotices_, frames_, settings_, [this](const QString& kind) {
    return ActionCameraServices::Sink([this, kind](const DriverReport& report) {
      ActionCameraServices::Sink sink;
      {
        std::lock_guard guard(sinksLock_);
        if (auto it = sinks_.find(kind); it != sinks_.end()) sink = it->second;
      }
      if (sink) sink(report);
    });
  }};
  // The quit's stop of the drivers and patterns is let go with the services
  // when they end with the models after the quit: declared last, it goes first.
  QObject quitContext_;
};

namespace {

// Made with the first switcher set-up, once the go-live engine they read is there.
StudioSwitcherServices& switcherServices(StudioModels& models) {
  std::unique_ptr<StudioSwitcherServices>& services = models.held().switcherServices;
  if (!services)
    services = std::make_unique<StudioSwitcherServices>(models.camera, *models.live, models.record, models.sync,
                                                        models.captions, models.guests, models.remote, models.ingest,
                                                        models.transitions, models.itemSettings,
                                                        models.audio.mixState().effects(), models.cameraFormatNotices,
                                                        models.held().screens, models.frameHistory, models.frames,
                                                        models.defaults, models.data.live());
  return *services;
}

}  // namespace

void StudioStart::probeVirtualCamera() { models_.camera.probe(); }
void StudioStart::startDataSources() { models_.data.init(); }
void StudioStart::rehearseUpdateForSnapshot() { models_.updates().check(); }

void StudioLiveWidget::attach(Switcher& sw) {
  connect(widget_.get(), &LiveWidget::isOpenChanged, this, &Neighbour::changed, Qt::UniqueConnection);
  widget_->handOver(sw);
}
bool StudioLiveWidget::isOpen() const { return widget_->isOpen(); }
void StudioLiveWidget::open() { widget_->open(); }
void StudioLiveWidget::close() { widget_->close(); }

StudioModels::Held::Held(StudioModels& models)
    : audio(models.audio),
      crashReports(models.crashReports),
      start(models),
      liveWidget(models.liveWidget),
      plans(models),
      records{models.record},
      contents(models.defaults) {}
StudioModels::Held::~Held() = default;

StudioModels::HeldPtr makeShellHeld(StudioModels& models) {
  return {new StudioModels::Held(models), [](StudioModels::Held* held) { delete held; }};
}

StudioSwitcherSetup studioSwitcherSetup(StudioModels& models) {
  // The system cameras behind the camera list, the engine fed by the running services.
  StudioSwitcherSetup setup;
  setup.switcher.services = &switcherServices(models);
  setup.switcher.editor = &models.sceneEdits;
  setup.switcher.frames = &models.frames;
  setup.cameraSound = &models.audio;
  setup.engine.rendererServices = &models.renderer;
  setup.engine.output = &models.liveOutput;
  setup.services.live = models.live.get();
  setup.services.scope = models.audio.scope();
  setup.services.ambient = &models.ambient;
  setup.services.page = &models.pageScene;
  setup.services.vertical = &models.vertical;
  setup.services.framer = &models.framer;
  setup.services.moments = &models.momentEngine;
  setup.services.liveOverlay = liveOverlayLayer(models.overlay);
  setup.services.interactions = models.interactions.exchange();
  setup.services.tracking = models.tracking();
  return setup;
}

void wireShell(AppParts& parts, StudioModels& models) {
  StudioModels::Held& held = models.held();
  parts.neighbours.audio = &held.audio;
  parts.neighbours.crash = &held.crashReports;
  // Review addresses and the review window's requests go to the review centre.
  wireReview(models);
  held.review = makeStudioReviewModel(models.review);
  parts.neighbours.review = held.review.get();
  parts.crashCommandLine = [](const CommandLine& line) { return crashCommandLine(line); };
  installModeEntry("crashLabFlags",
                   [&reports = models.crashReports](const CommandLine& line) { return crashLabFlags(line, reports); });
  parts.neighbours.services = &held.start;
  parts.neighbours.editorTools = &held.editorTools;
  parts.neighbours.liveWidget = &held.liveWidget;
  parts.neighbours.plans = &held.plans;
  parts.neighbours.records = &held.records;
  auto editorDesktop = FolderVideoEditor::Desktop::standard();
  // The editor's sound plays where the studio's monitor plays.
  editorDesktop.soundDevice = [&audio = models.audio]() -> std::optional<AudioDevice> {
    if (const auto& uid = audio.monitorUID())
      if (auto device = findAudioDevice(*uid)) return device;
    return findAudioDevice(defaultOutputUID());
  };
  editorDesktop.audio = &models.audio;
  editorDesktop.clipboard = &models.editorClipboard;
  editorDesktop.folds = &models.editorFolds;
  editorDesktop.studio = [&held] { return held.switcher.data(); };
  held.videoEditor =
      std::make_unique<FolderVideoEditor>(models.editorWindows, models.record, models.editorEffects, models.editorLibraries,
                                          editorDesktop);
  // The record button's "Saved" face opens the take in its editor window.
  models.stageServices.openTake = [editor = held.videoEditor.get()](const QString& take) {
    editor->open(take);
    return editor->editorWindow() != nullptr;
  };
  // The glow behind the program monitor reads the copies the studio's engine hands its feed.
  models.stageServices.ambient = &models.ambient;
  parts.neighbours.videoEditor = held.videoEditor.get();
  // Remote guests come with the maker's service (wireGuestModel).
  parts.makeSwitcher = [&held, &models] {
    auto sw = makeStudioSwitcher(models.defaults, models.cameraFormatNotices, studioSwitcherSetup(models));
    switcherServices(models).reportsTo(*sw);
    // The kit library prunes entries of vanished drafts only here, where the scene list lives.
    attachKitLibrary(models.kits, *sw);
    attachThreeStore(*sw, models.threeStore, models.marketRoute);
    // Until the studio's start task does it: zoom and pan of the editor canvas.
    CanvasZoom::install(*sw);
    // The floating live window follows the engine's phase from here on.
    held.liveWidget.attach(*sw);
    // What was made before it and acts on it: the video editor's inspector lists its scenes, the
    // go-live cover is taken from its engine, the clap and lip checks watch its cameras.
    held.switcher = sw.get();
    held.liveCover->setEngine([s = QPointer<Switcher>(sw.get())] { return s ? s->engine() : nullptr; });
    models.sync.switcher = [s = QPointer<Switcher>(sw.get())] { return s.data(); };
    if (models.guestsOn()) attachStudioGuests(models, *sw);
    return std::make_unique<SwitcherAdapter>(std::move(sw));
  };
  // The launch film: whether it plays, its sound loaded before any window, its hook on the main window.
  installLaunchFilm(parts, models.launchFilm, models.defaults);
  // The start task hands the phone server the studio and starts it when allowed ...
  held.remoteStart = makeStudioRemoteStart(models);
  parts.neighbours.remote = held.remoteStart.get();
  // ... and the local control API, after it.
  held.controlStart = makeStudioControlStart(models);
  parts.neighbours.control = held.controlStart.get();
}

void wireAccountGate(AppParts& parts, StudioModels& models, std::function<void()> activate) {
  StudioModels::Held& held = models.held();
  AccountLink::configure(models, models.defaults, std::move(activate),
                        [&models] { return models.live && models.live->broadcast().phase().isLive(); });
  held.account = std::make_unique<AccountLink>(models);
  parts.neighbours.account = held.account.get();
  parts.contents = std::make_shared<AccountContents>(models, held.contents);
  // Staff accounts find the review queue in the account menu.
  AccountLink::installHeaderButton(models, held.contents.sections, reviewQueueOpener(models.review));
  models.crashReports.setServiceBase([&models] { return models.account().base(); });
  held.updateOffers = std::make_unique<updater::AccountUpdateOffers>(models.account());
  models.updates().setOffers(held.updateOffers.get());
}

void wireMainWindow(StudioModels& models, QWidget& window) {
  LiveWidget& liveWidget = *models.liveWidget;
  liveWidget.showStudio = [&window] {
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
  };
  liveWidget.capturedAreas = [&screens = models.held().screens] {
    std::vector<QRect> areas;
    if (const screen::ScreenStreams* streams = screens.streams.get())
      for (const QRectF& area : streams->capturedAreas()) areas.push_back(area.toAlignedRect());
    return areas;
  };
  liveWidget.studioFrame = [&window]() -> std::optional<LiveWidgetPanel::Studio> {
    if (!window.isVisible() || window.isMinimized()) return std::nullopt;
    LiveWidgetPanel::Studio studio{window.frameGeometry(), {}};
    if (const SideRail* rail = window.findChild<SideRail*>(); rail && rail->isVisible())
      studio.rail = QRect(rail->mapToGlobal(QPoint(0, 0)), rail->size());
    studio.controls = LiveWidgetPanel::controlsOf(window);
    return studio;
  };
}

void wireGuestModel(AppParts& parts, StudioModels& models) {
  StudioModels::Held& held = models.held();
  held.guests = std::make_unique<StudioGuestModel>(*models.guests);
  parts.neighbours.guests = held.guests.get();
  models.setGuestsOn();
}

}  // namespace pellavo
