/*
 * Starts the running test binary again, steered through its environment alone, and collects how it
 * ended and what it printed.
 */
#include "test/support/ChildRun.h"

#include <QCoreApplication>
#include <QProcess>

namespace pellavo::test {

ChildRun runTestsInChild(const char* filter, QProcessEnvironment env, const QString& marker) {
  env.insert(marker, QStringLiteral("1"));
  env.insert(QStringLiteral("GTEST_FILTER"), QString::fromLatin1(filter));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {});
  ChildRun run;
  if (!child.waitForFinished(60'000)) {
    // The second wait lets the killed child end before its output is read; exitCode keeps its -1.
    child.kill();
    child.waitForFinished(5000);
    run.output = child.readAll() + "\n<timed out>";
    return run;
  }
  run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  run.output = child.readAll();
  return run;
}

}  // namespace pellavo::test
