// pellavo-livetest: the live pipeline self-test in an executable of its own.
// The studio hands "--livetest" and "--livetest-dyn" over to it, so that the
// run holds the output chain's libraries only: loading the studio's several
// hundred libraries costs more memory than the whole encoding does.

#include "output/livetest/LiveTest.h"
#include "output/settings/OutputSettings.h"
#include "platform/HeapPolicy.h"
#include "platform/media/MediaLog.h"
#include "support/CommandLine.h"
#include "support/Defaults.h"
#include "support/LanguageSettings.h"
#include "support/Localized.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  pellavo::keepBigBlocksApart();
  QCoreApplication app(argc, argv);
  // The studio's name, so that the settings (frame rate, language) are the studio's.
  QCoreApplication::setApplicationName(QStringLiteral("Pellavo"));
  // Start-up of an executable that makes none of the studio's models: the one
  // place the self-test takes the settings store, handed to the language, the
  // run and the frame rate from here.
  pellavo::Defaults& store = pellavo::Defaults::shared();
  pellavo::keepLanguageIn(store);
  pellavo::applyAppLanguage();
  pellavo::routeMediaLog();
  pellavo::OutputRate::useSettings(&store);
  const std::optional<int> status = pellavo::liveTestFlags(pellavo::CommandLine::process(), store);
  std::fflush(stdout);
  std::fflush(stderr);
  if (status) return *status;
  // Asked for neither run: the usage lines of both, as each prints them.
  for (const char* flag : {"--livetest", "--livetest-dyn"})
    (void)pellavo::liveTestFlags(pellavo::CommandLine({flag}), store);
  return 2;
}
