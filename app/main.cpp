// The studio's entry point: the application object, the language, the crash
// flags, the command-line modes, the single-instance step, the launch sound,
// then the windows (the launch film shows over the main window's first show).

#include "app/AccountLink.h"
#include "app/CommandLineModes.h"
#include "app/ThreeBenchMode.h"
#include "app/ThreeSceneMode.h"
#include "app/content/AudioPage.h"
#include "app/content/DataPage.h"
#include "app/content/LivePage.h"
#include "app/content/SectionPages.h"
#include "app/content/StudioContent.h"
#include "app/crash/CrashCapture.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/SettingsRoute.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/AddressRouter.h"
#include "app/shell/AppIdentity.h"
#include "app/shell/PellavoApp.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StudioMenus.h"
#include "app/wiring/AgentWiring.h"
#include "app/wiring/LiveWiring.h"
#include "app/wiring/ModelsWiring.h"
#include "app/wiring/QuitWiring.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/ShellWiring.h"
#include "app/wiring/StoreWiring.h"
#include "app/wiring/StudioWiring.h"
#include "chat/hub/ChatHub.h"
#include "chat/hub/StageChatBridge.h"
#include "diagnostics/labs/weblab/LabArguments.h"
#include "onair/moments/center/MomentCenter.h"
#include "vision/visualtrack/TakeVisualTracks.h"
#include "kits/background/editor/BackgroundItems.h"
#include "platform/HeapPolicy.h"
#include "platform/media/MediaLog.h"
#include "platform/vision/VisionCompute.h"
#include "studio/sceneeditor/shell/SceneEditorView.h"
#include "studio/widgets/StudioStyle.h"
#include "engine/recording/RecordCenter.h"
#include "studio/sceneslibrary/ScenesView.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/StageView.h"
#include "engine/switcher/Switcher.h"
#include "engine/text/FontLibrary.h"
#include "output/settings/OutputSettings.h"
#include "platform/vision/ModelStore.h"
#include "support/CommandLine.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/LanguageSettings.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/QuitSequence.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>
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

// "--version", or a word the studio does not know: answered before anything
// starts or is written, so a mistyped mode never opens the studio in the
// user's home. The application object only names the process for the texts.
std::optional<int> answerBeforeStart(int argc, char** argv) {
  const CommandLine& line = CommandLine::process();
  const auto isAddress = [](const QString& word) {
    const auto address = parseRawAddress(word);
    return address && address->scheme == QLatin1String("pellavo");
  };
  const std::optional<QString> unknown = unknownArgument(line, modeFlags(), isAddress);
  // "--version" beside settings and addresses only: with a mode it is a word of that mode.
  const auto isMode = [&line](const ModeFlag& flag) { return line.has(QString::fromLatin1(flag.flag)); };
  const bool version = !unknown && line.has(QStringLiteral("--version")) &&
                       std::none_of(modeFlags().begin(), modeFlags().end(), isMode);
  if (!unknown && !version) return std::nullopt;
  QCoreApplication core(argc, argv);
  const auto print = [](std::FILE* to, const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), to);
  };
  if (version) {
    print(stdout, QStringLiteral("Pellavo ") + appVersion() + QStringLiteral(" (") + appBuild() + QLatin1Char(')'));
    return 0;
  }
  print(stderr, localized("pellavo: bilinmeyen argüman: %@", *unknown));
  // Every mode of the table, those whose entries main fills later too.
  std::vector<ModeEntry> every(modeEntries().begin(), modeEntries().end());
  for (ModeEntry& entry : every)
    if (!entry.run) entry.run = [](const CommandLine&) { return std::optional<int>(); };
  print(stderr, usageLine(every, modeFlags()));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Start-up, before any model: the one place the studio takes the settings
  // store, handed to everything from here; to the language first, since the
  // first text (an unknown argument's line) fixes the running language.
  Defaults& store = Defaults::shared();
  keepLanguageIn(store);
  if (const auto status = answerBeforeStart(argc, argv)) return *status;
  // Before any thread: a thread's first allocation picks its arena, and every
  // take frees pictures and buffers that must not stay resident.
  boundArenas();
  keepBigBlocksApart();
  // The self-test of the output chain needs none of the studio's libraries, whose loading would cost it most of its memory.
  handOverLeanLiveTest(argv);
  // The web layer lab runs in pellavo-weblab, the one executable that maps the web engine.
  if (webLabRequested(CommandLine::process())) handOverWebLab(argv);
  // Before anything else, so that a crash anywhere after it leaves a report.
  crash::installProgramCapture(argv[0]);
  // Before any analysis: OpenCV's workers keep the priority they start with.
  startAnalysisWorkers();
  // Command-line modes are headless: on a machine without a display they
  // still need an application object, so they get the offscreen platform.
  if (CommandLine::process().hasModeFlag() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  nameApplication(app);
  routeMediaLog();

  const QStringList addresses = addressArguments(CommandLine::process().arguments());
  SingleInstance instance;
  // The process-wide caches below the models, whose readers are every renderer and view, read the same store.
  FontLibrary::shared().keepRecentsIn(store);
  OutputRate::useSettings(&store);
  ModelStore::shared().readSettings(store);
  AppParts parts = AppParts::studio(store);
  // The models behind the shell's neighbours, for as long as the studio runs.
  StudioModels models(store, studioModelMakers());
  // Every take finished from now on gets its visual track beside it, scanned
  // in the background; the guard ends the connection before the scanner goes.
  TakeVisualTracks visualTracks;
  QObject visualTracksGuard;
  QObject::connect(&models.record, &RecordCenter::changed, &visualTracksGuard,
                   [&visualTracks, &record = models.record, seen = models.record.lastTake()]() mutable {
                     const std::optional<QString> take = record.lastTake();
                     if (!take || take == seen) return;
                     seen = take;
                     visualTracks.scanTake(*take);
                   });
  // A scan a quit stopped (or a take that ended with the studio) is made up for now.
  if (const std::optional<QString> last = models.record.lastTake(); last && TakeVisualTracks::needsScan(*last))
    visualTracks.scanTake(*last);
  // Every seam of the linked parts, before the command-line modes that use them headless.
  wireStudioServices(parts, models, CommandLine::process());
  parts.contents = std::make_shared<StudioContents>(models, models.held().contents);
  // The account gate stands before the studio once the maker's service is configured.
  std::function<void()> activateMain;
  if (AccountLink::enabled(store, uiSnapshotOptions()))
    wireAccountServices(parts, models, [&activateMain] {
      if (activateMain) activateMain();
    });
  parts.singleInstance = [&](const CommandLine&) -> std::optional<int> {
    waitForPredecessor();
    // A process that only hands its links over keeps to standard error: the
    // log files belong to the studio that runs.
    if (instance.claim(addresses) == SingleInstance::Claim::handedOff) return 0;
    LogFile::shared().open();
    return std::nullopt;
  };

  // The 3D measures draw through the studio's 3D host and engines, which only this executable links.
  installModeEntry("threeBenchFlags", runThreeBench);
  installModeEntry("threeSceneFlags", [&backgrounds = models.backgrounds, &host = models.threeHost,
                                       &scenes = models.renderer](const CommandLine& line) {
    return runThreeScene(line, backgrounds, host, scenes);
  });
  // The last mode of the table runs in pellavo-weblab: handed over first thing
  // in main, or here when an earlier mode turned its words down.
  installModeEntry("webLabFlags", [argv](const CommandLine& line) -> std::optional<int> {
    if (!WebLayerLab::LabArguments::find(line.arguments())) return std::nullopt;
    handOverWebLab(argv);
  });
  // Before the modes too: the headless ones start agents and leave run
  // folders as the windowed studio does, and a day-old one is no run's any more.
  removeLeftAgentRunFolders();
  PellavoApp pellavo(parts);
  if (const auto status = pellavo.start(CommandLine::process())) {
    std::fflush(stdout);
    std::fflush(stderr);
    return *status;
  }
  // An end that did not come through the quit sequence (the event loop ended
  // from outside) still runs its steps, and no quit outlasts the watchdog.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &QuitSequence::shared(), &QuitSequence::finishNow);
  QuitSequence::shared().armWatchdog(QuitSequence::kWatchdogSeconds);

  applyStudioLook(app);
  wireStudioViews(models);
  // Only the studio that runs, not a process handing its links over.
  models.record.repairInterrupted();
  // The stage lists the merged chat; a line put on air there becomes the hub's highlighted message.
  connectStageChat(models.chat, models.stageChat);
  SectionPages& sections = models.held().contents.sections;
  sections.add(AppSection::stage, [&models](Switcher& sw, QWidget* parent) {
    return new StageView(sw, sw.engine(), models.record, models.audio, models.stageChat, models.vertical, parent,
                         models.defaults, &models.stageLink, &models.stageServices);
  });
  sections.add(AppSection::scenes, [&templates = models.sceneTemplates](Switcher& sw, QWidget* parent) {
    return new ScenesView(sw, templates.source.get(), parent);
  });
  // Editing shows the scene editor inside the studio window.
  sections.setInlineEditor([&models](Switcher& sw, int, QWidget* parent) {
    return new SceneEditorView(sw, models.data, true, parent, models.sceneTemplates.source.get(), models.defaults,
                               &models.sceneEditor);
  });
  SettingsServices& settings = models.held().contents.settings;
  installDataSourcesPage(settings, models.data);
  sections.add(AppSection::settings, [&route = models.settingsRoute, &settings](Switcher& sw, QWidget* parent) {
    return new AppSettingsView(sw, route, settings, parent);
  });
  registerAudioPage(sections, models.audio, models.sync);
  registerLivePage(sections, *models.live, models.liveRoute, studioLiveWindow(models));
  registerAgentPage(models);
  registerStorePage(models);
  FontLibrary::shared().registerUserFonts();
  pellavo.willFinishLaunching(uiSnapshotOptions());
  QApplication::setWindowIcon(QIcon(Paths::resourcesDir() + QStringLiteral("/pellavo.svg")));
  MainWindow& window = pellavo.showMainWindow();
  wireMainWindow(models, window);
  wireQuit(models, window);
  UndoKeyFilter undoKeys;
  app.installEventFilter(&undoKeys);

  const ShellServices neighbours = parts.neighbours.withNullForms();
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
