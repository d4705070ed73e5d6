#pragma once
// What a crash report says of the machine: the distribution's name, the
// kernel release and the computer's model. Read at install time, never in
// the signal handler.

#include <QString>

namespace pellavo::crash {

struct SystemInfo {
  QString train;   // PRETTY_NAME of os-release, "Linux" without one
  QString kernel;  // uname release
  QString model;   // DMI product name, empty when the machine does not say
};

// Read once per process.
const SystemInfo& systemInfo();

// PRETTY_NAME of an os-release text; quotes and escapes removed.
QString prettyName(const QByteArray& osRelease);

}  // namespace pellavo::crash
