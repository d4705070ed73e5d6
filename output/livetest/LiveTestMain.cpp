// pellavo-livetest: the live pipeline self-test in an executable of its own.
// The studio hands "--livetest" and "--livetest-dyn" over to it, so that the
// run holds the output chain's libraries only: loading the studio's several
// hundred libraries costs more memory than the whole encoding does.

#include "output/livetest/LiveTest.h"
#include "platform/HeapPolicy.h"
#include "platform/media/MediaLog.h"
#include "support/CommandLine.h"
#include "support/Localized.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  pellavo::keepBigBlocksApart();
  QCoreApplication app(argc, argv);
  // The studio's name, so that the settings (frame rate, language) are the studio's.
  QCoreApplication::setApplicationName(QStringLiteral("Pellavo"));
  pellavo::applyAppLanguage();
  pellavo::routeMediaLog();
  const std::optional<int> status = pellavo::liveTestFlags(pellavo::CommandLine::process());
  std::fflush(stdout);
  std::fflush(stderr);
  if (status) return *status;
  // Asked for neither run: the usage lines of both, as each prints them.
  for (const char* flag : {"--livetest", "--livetest-dyn"}) (void)pellavo::liveTestFlags(pellavo::CommandLine({flag}));
  return 2;
}
