// The studio's entry point: the application object, the language, the crash
// flags, the command-line modes, the single-instance step, the launch sound,
// then the windows (the launch film shows over the main window's first show).

#include "app/content/AudioPage.h"
#include "app/content/SectionPages.h"
#include "app/crash/CrashCapture.h"
#include "app/crash/CrashCommandLine.h"
#include "app/crash/CrashNeighbour.h"
#include "app/crash/CrashReports.h"
#include "support/Defaults.h"
#include "app/content/StudioContent.h"
#include "app/launchfilm/LaunchFilmDirector.h"
#include "app/launchfilm/LaunchFilmHook.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/SettingsNeighbours.h"
#include "app/settings/SettingsRoute.h"
#include "app/shell/AddressRouter.h"
#include "app/shell/AppIdentity.h"
#include "app/shell/PellavoApp.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StudioAudio.h"
#include "app/shell/StudioMenus.h"
#include "audio/engine/AudioCenter.h"
#include "platform/media/MediaLog.h"
#include "studio/canvaszoom/CanvasZoom.h"
#include "studio/content/DrawnContent.h"
#include "studio/layers/EditorStandIn.h"
#include "studio/look/StudioStyle.h"
#include "studio/renderer/Neighbours.h"
#include "studio/sceneslibrary/ScenesView.h"
#include "studio/stage/StageView.h"
#include "studio/switcher/Switcher.h"
#include "studio/text/FontLibrary.h"
#include "support/CommandLine.h"
#include "support/DiagnosticOptions.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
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
// The settings' microphone row over the audio engine's virtual microphone;
// installing it waits for the engine's own step.
// The privacy pane's crash-report choice, over the crash reports' own model.
class CrashReportsChoice final : public CrashReportsLink {
 public:
  CrashReportsChoice() : CrashReportsLink(Defaults::shared()) {}
  bool available() const override { return true; }
  QString mode() const override { return toString(CrashReports::shared().mode()); }
  void setMode(const QString& mode) override { CrashReports::shared().setMode(crashReportModeFrom(mode)); }
};

class AudioCenterMicrophone final : public VirtualMicLink {
 public:
  AudioCenterMicrophone() {
    connect(&AudioCenter::shared(), &AudioCenter::virtualMicReadyChanged, this, &VirtualMicLink::readyChanged);
  }
  bool ready() const override { return AudioCenter::shared().virtualMicReady(); }
};

}  // namespace

int main(int argc, char** argv) {
  installCrashCapture(argv[0]);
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
  parts.makeSwitcher = [] {
    auto sw = std::make_unique<Switcher>();
    // Until the studio's start task does it: zoom and pan of the editor canvas.
    CanvasZoom::install(*sw);
    return std::make_unique<SwitcherAdapter>(std::move(sw));
  };
  parts.contents = std::make_shared<StudioContents>();
  installLaunchFilm(parts);
  parts.singleInstance = [&](const CommandLine&) -> std::optional<int> {
    waitForPredecessor();
    if (instance.claim(addresses) == SingleInstance::Claim::handedOff) return 0;
    return std::nullopt;
  };

  PellavoApp pellavo(parts);
  if (const auto status = pellavo.start(CommandLine::process())) {
    std::fflush(stdout);
    std::fflush(stderr);
    return *status;
  }

  applyStudioLook(app);
  registerSectionPage(AppSection::stage,
                      [](Switcher& sw, QWidget* parent) { return new StageView(sw, sw.engine(), parent); });
  registerSectionPage(AppSection::scenes,
                      [](Switcher& sw, QWidget* parent) { return new ScenesView(sw, nullptr, parent); });
  // Until the scene editor exists, editing shows the layers panel beside the edited picture.
  registerInlineEditor([](Switcher& sw, int, QWidget* parent) { return new EditorStandIn(sw, parent); });
  settingsNeighbours().microphone = std::make_shared<AudioCenterMicrophone>();
  settingsNeighbours().crashReports = std::make_shared<CrashReportsChoice>();
  settingsNeighbours().playLaunchFilm = [] { LaunchFilmDirector::shared().playNow(); };
  registerSectionPage(AppSection::settings, [](Switcher& sw, QWidget* parent) {
    return new AppSettingsView(sw, SettingsRoute::shared(), settingsNeighbours(), parent);
  });
  registerAudioPage();
  installRendererContent(RendererServices::shared());
  FontLibrary::shared().registerUserFonts();
  pellavo.willFinishLaunching(uiSnapshotOptions());
  QApplication::setWindowIcon(QIcon(Paths::resourcesDir() + QStringLiteral("/pellavo.svg")));
  MainWindow& window = pellavo.showMainWindow();
  UndoKeyFilter undoKeys;
  app.installEventFilter(&undoKeys);

  const Neighbours neighbours = parts.neighbours.withNullForms();
  auto activate = [&window] {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
  };
  AddressRouter router(*neighbours.account, *neighbours.review, activate);
  QObject::connect(&instance, &SingleInstance::addressesArrived, &app, [&](const QStringList& list) {
    if (list.isEmpty()) activate();
    else router.handleAddresses(list);
  });
  router.handleAddresses(addresses);
  return app.exec();
}
