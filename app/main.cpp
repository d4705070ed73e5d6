// The studio's entry point: the application object, the language, the crash
// flags, the command-line modes, the single-instance step, the launch sound,
// then the windows.

#include "app/content/SectionPages.h"
#include "app/content/StudioContent.h"
#include "app/shell/AddressRouter.h"
#include "app/shell/AppIdentity.h"
#include "app/shell/PellavoApp.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StudioAudio.h"
#include "app/shell/StudioMenus.h"
#include "app/vcam/VirtualCameraServices.h"
#include "platform/media/MediaLog.h"
#include "studio/content/DrawnContent.h"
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

}  // namespace

int main(int argc, char** argv) {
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
  AppParts parts = AppParts::studio();
  parts.neighbours.audio = &audio;
  VirtualCameraStart cameraStart;
  parts.neighbours.services = &cameraStart;
  parts.makeSwitcher = [] {
    // The switcher asks the virtual camera whether the picture is in use.
    static VirtualCameraServices services(VirtualCamera::shared());
    SwitcherSetup setup;
    setup.services = &services;
    return std::make_unique<SwitcherAdapter>(std::make_unique<Switcher>(setup));
  };
  parts.contents = std::make_shared<StudioContents>();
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
