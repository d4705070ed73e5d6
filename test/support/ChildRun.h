#pragma once
// Runs tests of the calling test binary in a child process, for what must
// cross a process boundary (a secret stored by one process and read by the next).

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace pellavo::test {

struct ChildRun {
  int exitCode = -1;  // -1: crashed or timed out
  QByteArray output;  // standard output and error together
};

// Runs the tests `filter` names with `env`, plus `marker`=1 so the child can
// tell it is one. No "--" argument: that would be a command-line mode.
ChildRun runTestsInChild(const char* filter, QProcessEnvironment env, const QString& marker);

}  // namespace pellavo::test
