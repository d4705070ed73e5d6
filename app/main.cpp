// The studio's entry point: the language first, then the command-line modes,
// then the studio itself.

#include "app/CommandLineModes.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pellavo"));
  pellavo::applyAppLanguage();
  pellavo::runCommandLineModes();

  // The studio's windows come with the application subsystems; until then the
  // program says so and ends.
  std::printf("%s\n", qPrintable(pellavo::localized("Pellavo: stüdyo penceresi henüz yok; komut satırı kipleri kullanılabilir.")));
  return 0;
}
