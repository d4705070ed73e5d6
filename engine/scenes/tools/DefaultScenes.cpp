// default-scenes: writes the default scene set of a first start to a scene
// file, so that it can be drawn with scene-render and looked at.
//
//   default-scenes OUT.json [-app.language tr|en]

#include "engine/scenes/ScenesFile.h"
#include "support/Defaults.h"
#include "support/LanguageSettings.h"
#include "support/Localized.h"

#include <QCoreApplication>

#include <cstdio>

using namespace pellavo;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: default-scenes OUT.json [-app.language tr|en]\n");
    return 2;
  }
  // Start-up of a tool that makes no models: the studio's settings, where
  // "-app.language tr" on the command line wins over the stored choice for this run.
  keepLanguageIn(Defaults::shared());
  applyAppLanguage();
  auto saved = saveScenes(defaultScenes(), QString::fromLocal8Bit(argv[1]));
  if (!saved) {
    std::fprintf(stderr, "%s\n", qPrintable(saved.failure().detail));
    return 1;
  }
  return 0;
}
