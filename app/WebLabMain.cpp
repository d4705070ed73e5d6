// pellavo-weblab: the web layer lab in an executable of its own, the one that
// links the web engine. The studio hands "--weblab" over to it first thing, so
// that the studio's own process never maps the engine and what it pulls in
// (Qt Quick, Qml, WebChannel, Positioning…) for the users who never run the lab.

#include "app/crash/CrashCapture.h"
#include "app/shell/AppIdentity.h"
#include "diagnostics/labs/weblab/LabArguments.h"
#include "diagnostics/labs/weblab/WebLayerLab.h"
#include "platform/HeapPolicy.h"
#include "platform/media/MediaLog.h"
#include "support/CommandLine.h"
#include "support/Defaults.h"
#include "support/LanguageSettings.h"
#include "support/Localized.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace pellavo;

int main(int argc, char** argv) {
  keepBigBlocksApart();
  // Start-up of an executable that makes none of the studio's models: the
  // studio's settings, for the language the lab speaks.
  keepLanguageIn(Defaults::shared());
  crash::installProgramCapture(argv[0]);
  // The engine wants its scheme and flags before the application object exists.
  WebLayerLab::prepare(CommandLine::process());
  // Headless as the studio's modes are: without a display, the offscreen platform.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  nameApplication(app);
  routeMediaLog();
  applyAppLanguage();
  const std::optional<int> status = WebLayerLab::webLayerLab(CommandLine::process());
  std::fflush(stdout);
  if (status) return *status;
  // Not the lab's words: the usage line the studio prints for them.
  const QByteArray usage =
      localized("kullanım: pellavo %@", QStringLiteral("--weblab ") + QString::fromUtf8(WebLayerLab::kUsageWords))
          .toUtf8() +
      '\n';
  std::fwrite(usage.constData(), 1, static_cast<size_t>(usage.size()), stderr);
  return 2;
}
