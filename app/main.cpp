// The studio's entry point: the language first, then the command-line modes,
// then the studio itself.

#include "app/CommandLineModes.h"
#include "platform/media/MediaLog.h"
#include "support/CommandLine.h"
#include "support/Localized.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  // Command-line modes are headless: on a machine without a display they
  // still need an application object, so they get the offscreen platform.
  if (pellavo::CommandLine::process().hasModeFlag() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pellavo"));
  pellavo::applyAppLanguage();
  pellavo::routeMediaLog();
  pellavo::runCommandLineModes();

  // The studio's windows come with the application subsystems; until then the
  // program says so and ends.
  std::printf("%s\n", qPrintable(pellavo::localized("Pellavo: stüdyo penceresi henüz yok; komut satırı kipleri kullanılabilir.")));
  return 0;
}
