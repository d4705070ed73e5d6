// The studio's entry point: the application object, the language, the crash
// flags, the command-line modes, the single-instance step, the launch sound,
// then the windows (the launch film shows over the main window's first show).

#include "app/content/AudioPage.h"
#include "app/content/DataPage.h"
#include "app/content/EditorPanels.h"
#include "app/content/LivePage.h"
#include "app/AccountLink.h"
#include "app/StudioFiles.h"
#include "chat/moments/center/MomentCenter.h"
#include "kits/background/editor/BackgroundEditor.h"
#include "app/StudioGuests.h"
#include "app/StudioCaptions.h"
#include "app/StudioMoments.h"
#include "app/StudioPages.h"
#include "app/StudioInteractions.h"
#include "app/StudioThree.h"
#include "app/ThreeBenchMode.h"
#include "app/ThreeSceneMode.h"
#include "app/StudioLive.h"
#include "app/StudioControl.h"
#include "app/StudioRemote.h"
#include "app/StudioGuard.h"
#include "app/StudioScreens.h"
#include "app/StudioPlans.h"
#include "app/wiring/StudioWiring.h"
#include "app/updater/AccountUpdateOffers.h"
#include "app/updater/UpdateCenter.h"
#include "live/account/AccountCenter.h"
#include "live/account/views/AccountButton.h"
#include "app/content/SectionPages.h"
#include "app/crash/CrashCapture.h"
#include "app/crash/CrashCommandLine.h"
#include "app/crash/CrashNeighbour.h"
#include "app/crash/CrashReports.h"
#include "app/engine/StudioEngine.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/recording/RecordCenter.h"
#include "studio/recording/RecordControls.h"
#include "support/Defaults.h"
#include "app/content/StudioContent.h"
#include "app/content/CamerasPage.h"
#include "app/launchfilm/LaunchFilmDirector.h"
#include "app/StudioKitLibrary.h"
#include "app/StudioKits.h"
#include "app/launchfilm/LaunchFilmHook.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/SettingsServices.h"
#include "app/settings/SettingsRoute.h"
#include "app/settings/SpeechModelSettings.h"
#include "speech/whisper/WhisperModel.h"
#include "app/shell/AddressRouter.h"
#include "app/shell/AppIdentity.h"
#include "app/CommandLineModes.h"
#include "app/shell/PellavoApp.h"
#include "diagnostics/labs/weblab/WebLayerLab.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StudioAudio.h"
#include "app/shell/StudioMenus.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatHub.h"
#include "chat/hub/StageChatBridge.h"
#include "app/vcam/VirtualCameraServices.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/scenes/KitSceneServices.h"
#include "kits/shader/KitShader.h"
#include "kits/lens/KitLensItem.h"
#include "kits/lens/KitLensService.h"
#include "kits/lens/LensTrack.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "kits/overlays/interactions/lab/FocusLab.h"
#include "kits/shader/KitShaderRuntime.h"
#include "kits/transition/KitTransitionVideoFile.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/LiveMeterEngine.h"
#include "live/desk/LiveWidget.h"
#include "kits/library/ItemSettings.h"
#include "live/golive/LiveCenter.h"
#include "platform/HeapPolicy.h"
#include "platform/media/MediaLog.h"
#include "sources/looks/LookRender.h"
#include "kits/looks/LookLibrary.h"
#include "editor/runs/RecordedRuns.h"
#include "editor/visualtrack/TakeVisualTracks.h"
#include "sources/matte/InstallPersonMatte.h"
#include "app/actioncams/IngestLink.h"
#include "output/rtmp/ingest/RTMPServer.h"
#include "sources/actioncams/ActionCameraServices.h"
#include "sources/testpattern/TestPatternSource.h"
#include "sources/wifi/WiFiNetworks.h"
#include "sources/tracking/FrameHistory.h"
#include "studio/canvaszoom/CanvasZoom.h"
#include "studio/content/DrawnContent.h"
#include "studio/editor/shell/SceneEditorView.h"
#include "studio/livedata/DataSources.h"
#include "studio/livedata/LiveSnapshot.h"
#include "studio/look/StudioStyle.h"
#include "studio/renderer/Neighbours.h"
#include "chat/hub/ChatFeed.h"
#include "chat/onair/ChatOnAir.h"
#include "studio/sceneslibrary/ScenesView.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/StageView.h"
#include "studio/switcher/Switcher.h"
#include "speech/captions/Captions.h"
#include "studio/editor/shell/InspectorColumn.h"
#include "studio/switcher/SwitcherServices.h"
#include "studio/text/FontLibrary.h"
#include "support/CommandLine.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <map>
#include <mutex>
#include <memory>
#include <cstdlib>

using namespace pellavo;

namespace {

// A relaunched studio waits for the one it replaces, which still holds the socket.
void waitForPredecessor() {
  const QByteArray value = qgetenv("PELLAVO_RELAUNCH_OF");
  if (value.isEmpty()) return;
  qunsetenv("PELLAVO_RELAUNCH_OF");
  bool ok = false;
  const qint64 pid = value.toLongLong(&ok);
  if (!ok || pid <= 1) return;
  logLine(QStringLiteral("[adres] önceki süreç bekleniyor: %1").arg(pid));
  if (!waitForProcessEnd(static_cast<pid_t>(pid), 10.0)) logLine("[adres] önceki süreç 10 saniyede bitmedi");
}

// Before anything else, so that a crash anywhere after it leaves a report.
void installCrashCapture(const char* program) {
  if (!crash::captureWanted()) return;
  crash::CaptureSetup setup;
  setup.folder = crash::crashFolder();
  setup.headerLine = crash::crashHeaderLine(QStringLiteral("Pellavo"), appVersion(), appBuild(), appId());
  setup.procName = QFileInfo(QString::fromLocal8Bit(program)).fileName().toUtf8();
  setup.home = QString::fromLocal8Bit(std::getenv("HOME") ? std::getenv("HOME") : "");
  setup.studioRun = !CommandLine::process().hasModeFlag();
  setup.developmentBuild = crash::isDevelopmentBuild();
  if (crash::installCrashCapture(setup)) crash::pruneReports(setup.folder, 20);
}

// The switcher's neighbours that exist now; the others keep their absent forms.
class StudioSwitcherServices final : public KitTransitionServices {
 public:
  StudioSwitcherServices() : KitTransitionServices(VirtualCamera::shared()) {
    // Restored cameras start their drivers while the switcher is made.
    actionCameras_.setIngest(ingestOf(RTMPServer::shared()));
  }
  // A running recording counts as use of the cameras it shows.
  bool isRecording() override { return RecordCenter::shared().isRecording(); }
  // A broadcast starting, on the air or ending uses the picture, window or not.
  bool broadcastActive() override { return !LiveCenter::shared().phase().isIdle(); }
  // Text layers are fitted to the texts they show, live values filled in.
  QString fillDataTemplate(const QString& text) override { return pellavo::fillDataTemplate(text); }
  // Networks handed to cameras are kept for the next time (the password in the keychain).
  void saveWiFiNetwork(const QString& name, const QString& password) override { WiFiNetworks().save(name, password); }
  // Simulated cameras draw a moving test pattern under their own identifier.
  void startTestPattern(const QString& id, const QString& title, const QString& subtitle, double hue) override {
    // A driver's last report may still arrive while the studio quits.
    if (quitting_) return;
    auto& source = patterns_[id];
    source = std::make_unique<TestPatternSource>(id, title, subtitle, hue);
    source->start();
  }
  void stopTestPattern(const QString& id) override {
    if (auto it = patterns_.find(id); it != patterns_.end()) {
      it->second->stop();
      patterns_.erase(it);
    }
  }

  // A phone that asked for pictures lately keeps the cameras awake.
  double remoteLastThumb() override { return phoneLastThumb(); }

  // Action cameras: their drivers report to the switcher that `reportsTo` names.
  // Drivers restored while the switcher is made report once it is there.
  void reportsTo(Switcher& sw) {
    std::lock_guard guard(sinksLock_);
    for (const QString& kind : Switcher::addableCameras()) sinks_[kind] = sw.reportSink(kind);
    // A driver's thread ends while the application and its network stack still
    // exist, and a test pattern's (it draws with the application's fonts into
    // the frame store that the engine's taps read) before either goes.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] {
      for (const QString& kind : Switcher::addableCameras()) actionCameras_.stopDriver(kind);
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
  void setFrameHistoryArmedForTransition(bool armed) override { FrameHistory::shared().armedForTransition = armed; }
  // A transition kit's video: dropped when the switcher stops using it, and
  // its first frames decoded ahead while it waits for the next switch.
  void resetTransitionVideo(const std::shared_ptr<KitTransitionVideo>& video) override {
    if (auto file = std::dynamic_pointer_cast<KitTransitionVideoFile>(video)) file->reset();
  }
  void primeTransitionVideo(const std::shared_ptr<KitTransitionVideo>& video) override {
    if (auto file = std::dynamic_pointer_cast<KitTransitionVideoFile>(video)) file->primeIfIdle();
  }

  // The captions listen only while some scene holds a caption layer.
  void setCaptionLayers(bool on) override { Captions::shared().setHasLayers(on); }

  // A screen capture runs exactly while some scene uses its source.
  void syncScreenStreams(const QSet<QString>& ids) override { pellavo::syncScreenStreams(ids); }

  // The background lip check: its 30 s timer, runs also in the background while on the air.
  void startAVSyncSuggestions() override {
    AVSyncCenter& sync = AVSyncCenter::shared();
    sync.isLive = [] { return LiveCenter::shared().phase().isLive(); };
    sync.startSuggestionTimer();
  }

 private:
  std::map<QString, std::unique_ptr<TestPatternSource>> patterns_;
  bool quitting_ = false;
  std::mutex sinksLock_;
  std::map<QString, ActionCameraServices::Sink> sinks_;
  ActionCameraServices actionCameras_{[this](const QString& kind) {
    return ActionCameraServices::Sink([this, kind](const DriverReport& report) {
      ActionCameraServices::Sink sink;
      {
        std::lock_guard guard(sinksLock_);
        if (auto it = sinks_.find(kind); it != sinks_.end()) sink = it->second;
      }
      if (sink) sink(report);
    });
  }};
};

// The start task's steps: the launch film's wait, the virtual camera's check
// and the polling of the user's data sources.
class StudioStart final : public LaunchFilmStartServices {
 public:
  void probeVirtualCamera() override { VirtualCamera::shared().probe(); }
  void startDataSources() override { DataSources::shared().init(); }
  void rehearseUpdateForSnapshot() override { updater::UpdateCenter::shared().check(); }
};

// The live menu's command over the floating live window. The model is made
// when the studio's switcher is, after the command-line modes.
class StudioLiveWidget final : public LiveWidgetModel {
 public:
  void attach(Switcher& sw) {
    LiveWidget& widget = LiveWidget::shared();
    connect(&widget, &LiveWidget::isOpenChanged, this, &Neighbour::changed, Qt::UniqueConnection);
    widget.handOver(sw);
  }
  bool isOpen() const override { return LiveWidget::shared().isOpen(); }
  void open() override { LiveWidget::shared().open(); }
  void close() override { LiveWidget::shared().close(); }
};

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: every take frees pictures and buffers that must not stay resident.
  keepBigBlocksApart();
  // The self-test of the output chain needs none of the studio's libraries, whose loading would cost it most of its memory.
  handOverLeanLiveTest(argv);
  installCrashCapture(argv[0]);
  // The web layer lab's engine wants its scheme and flags before the application object exists.
  WebLayerLab::prepare(CommandLine::process());
  // Command-line modes are headless: on a machine without a display they
  // still need an application object, so they get the offscreen platform.
  if (CommandLine::process().hasModeFlag() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pellavo"));
  QApplication::setApplicationVersion(appVersion());
  // The desktop file is installed as pellavo.desktop; Wayland matches windows to it by this name.
  QApplication::setDesktopFileName(QStringLiteral("pellavo"));
  routeMediaLog();

  const QStringList addresses = addressArguments(CommandLine::process().arguments());
  SingleInstance instance;
  StudioAudio audio;
  CrashNeighbour crashReports;
  AppParts parts = AppParts::studio();
  parts.neighbours.audio = &audio;
  parts.neighbours.crash = &crashReports;
  parts.crashCommandLine = [](const CommandLine& line) { return crashCommandLine(line); };
  StudioStart studioStart;
  parts.neighbours.services = &studioStart;
  StudioEditorTools editorTools;
  parts.neighbours.editorTools = &editorTools;
  StudioLiveWidget liveWidget;
  parts.neighbours.liveWidget = &liveWidget;
  StudioPlans plans;
  parts.neighbours.plans = &plans;
  StudioRecords records(RecordCenter::shared());
  auto editorDesktop = FolderVideoEditor::Desktop::standard();
  // The editor's sound plays where the studio's monitor plays.
  editorDesktop.soundDevice = []() -> std::optional<AudioDevice> {
    if (const auto& uid = AudioCenter::shared().monitorUID())
      if (auto device = findAudioDevice(*uid)) return device;
    return findAudioDevice(defaultOutputUID());
  };
  FolderVideoEditor videoEditor(RecordCenter::shared(), editorDesktop);
  // Every take finished from now on gets its visual track beside it, scanned
  // in the background; the guard ends the connection before the scanner goes.
  TakeVisualTracks visualTracks;
  QObject visualTracksGuard;
  QObject::connect(&RecordCenter::shared(), &RecordCenter::changed, &visualTracksGuard,
                   [&visualTracks, seen = RecordCenter::shared().lastTake()]() mutable {
                     const std::optional<QString> take = RecordCenter::shared().lastTake();
                     if (!take || take == seen) return;
                     seen = take;
                     visualTracks.scanTake(*take);
                   });
  // The record button's "Saved" face opens the take in its editor window.
  setTakeEditor([&videoEditor](const QString& take) {
    videoEditor.open(take);
    return videoEditor.editorWindow() != nullptr;
  });
  parts.neighbours.records = &records;
  parts.neighbours.videoEditor = &videoEditor;
  // Remote guests come with the maker's service (below).
  bool guestsOn = false;
  parts.makeSwitcher = [&liveWidget, &guestsOn] {
    static StudioSwitcherServices services;
    // The system cameras behind the camera list, the engine fed by the running services.
    StudioSwitcherSetup setup;
    setup.switcher.services = &services;
    auto sw = makeStudioSwitcher(std::move(setup));
    services.reportsTo(*sw);
    // The kit library prunes entries of vanished drafts only here, where the scene list lives.
    attachKitLibrary(*sw);
    attachThreeStore(*sw);
    // Until the studio's start task does it: zoom and pan of the editor canvas.
    CanvasZoom::install(*sw);
    // The floating live window follows the engine's phase from here on.
    liveWidget.attach(*sw);
    if (guestsOn) attachStudioGuests(*sw);
    return std::make_unique<SwitcherAdapter>(std::move(sw));
  };
  // Every seam of the linked parts, before the command-line modes that use them headless.
  wireStudioServices(parts, CommandLine::process());
  parts.contents = std::make_shared<StudioContents>();
  installLaunchFilm(parts);
  // The account gate stands before the studio once the maker's service is configured.
  AccountLink account;
  std::function<void()> activateMain;
  if (AccountLink::enabled(Defaults::shared(), uiSnapshotOptions())) {
    AccountLink::configure(Defaults::shared(), [&activateMain] {
      if (activateMain) activateMain();
    });
    parts.neighbours.account = &account;
    parts.contents = std::make_shared<AccountContents>();
    AccountLink::installHeaderButton();
    CrashReports::shared().setServiceBase([] { return AccountCenter::shared().base(); });
    static updater::AccountUpdateOffers updateOffers(AccountCenter::shared());
    updater::UpdateCenter::shared().setOffers(&updateOffers);
    wireAccountServices();
    static StudioGuestModel guestModel;
    parts.neighbours.guests = &guestModel;
    guestsOn = true;
  }
  parts.singleInstance = [&](const CommandLine&) -> std::optional<int> {
    waitForPredecessor();
    if (instance.claim(addresses) == SingleInstance::Claim::handedOff) return 0;
    return std::nullopt;
  };

  // The start task hands the phone server the studio and starts it when allowed.
  parts.neighbours.remote = studioRemoteStart();
  // ... and the local control API, after it.
  parts.neighbours.control = studioControlStart();
  // Kit looks of installed packages: Look::find resolves "kit:" ids through their library
  // (the command-line modes draw them too).
  LookSource::install(LookLibrary::shared());
  // Recording frames in the editor draw the take's interaction and 3D runs replayed.
  installRecordedRuns();
  // The 3D measures draw through the studio's 3D host and engines, which only this executable links.
  installModeEntry("threeBenchFlags", runThreeBench);
  installModeEntry("threeSceneFlags", runThreeScene);
  // The last mode of the table: its web engine is linked into this executable only.
  installModeEntry("webLabFlags", WebLayerLab::webLayerLab);
  PellavoApp pellavo(parts);
  if (const auto status = pellavo.start(CommandLine::process())) {
    std::fflush(stdout);
    std::fflush(stderr);
    return *status;
  }

  applyStudioLook(app);
  wireStudioViews(guestsOn);
  // The stage lists the merged chat; a line put on air there becomes the hub's highlighted message.
  connectStageChat(ChatHub::shared(), StageChat::shared());
  registerSectionPage(AppSection::stage,
                      [](Switcher& sw, QWidget* parent) { return new StageView(sw, sw.engine(), parent); });
  registerSectionPage(AppSection::scenes,
                      [](Switcher& sw, QWidget* parent) { return new ScenesView(sw, nullptr, parent); });
  // Editing shows the scene editor inside the studio window.
  registerInlineEditor([](Switcher& sw, int, QWidget* parent) { return new SceneEditorView(sw, true, parent); });
  installDataSourcesPage();
  // The layer inspector shows the chat, 3D and caption layers' editors as their content.
  InspectorColumn::registerLayerPanel([](Switcher& sw, const QUuid& id, QWidget* parent) -> QWidget* {
    if (QWidget* chat = makeChatLayerPanel(sw, id, parent)) return chat;
    if (QWidget* three = makeThreeLayerPanel(sw, id, parent)) return three;
    return makeCaptionLayerPanel(sw, id, parent);
  });
  // With no layer selected the scene inspector edits the scene's background.
  InspectorColumn::registerBackgroundEditor([](std::function<Background()> get,
                                               std::function<void(const Background&)> set) {
    auto* editor = new BackgroundEditor({std::move(get), std::move(set)}, std::make_shared<LibraryBackgroundItems>());
    // Installed kit items change the tiles.
    QObject::connect(&MomentCenter::shared(), &MomentCenter::revisionChanged, editor, [editor] { editor->refresh(); });
    return InspectorColumn::BackgroundSection{editor, [editor] { editor->refresh(); }};
  });
  registerSectionPage(AppSection::settings, [](Switcher& sw, QWidget* parent) {
    return new AppSettingsView(sw, SettingsRoute::shared(), settingsServices(), parent);
  });
  registerAudioPage();
  registerCamerasPage();
  registerLivePage();
  FontLibrary::shared().registerUserFonts();
  // Kit item settings follow what the kit tool server's process changes from the start.
  ItemSettings::shared();
  pellavo.willFinishLaunching(uiSnapshotOptions());
  QApplication::setWindowIcon(QIcon(Paths::resourcesDir() + QStringLiteral("/pellavo.svg")));
  MainWindow& window = pellavo.showMainWindow();
  LiveWidget::shared().showStudio = [&window] {
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
  };
  UndoKeyFilter undoKeys;
  app.installEventFilter(&undoKeys);

  const Neighbours neighbours = parts.neighbours.withNullForms();
  auto activate = [&window] {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
  };
  activateMain = activate;
  AddressRouter router(*neighbours.account, *neighbours.review, activate);
  QObject::connect(&instance, &SingleInstance::addressesArrived, &app, [&](const QStringList& list) {
    if (list.isEmpty()) activate();
    else router.handleAddresses(list);
  });
  router.handleAddresses(addresses);
  return app.exec();
}
