#pragma once
// "--crashscan" lists the crash reports on this machine, "--crashsend <address>"
// also sends the newest one there; "--crashany" keeps reports of development
// builds and command-line runs.

#include "support/CommandLine.h"

#include <QStringList>

#include <optional>

namespace pellavo {

// None when neither flag is present; otherwise lists (and sends), and the
// process ends with the status given (always 0).
std::optional<int> crashCommandLine(const CommandLine& line, const QStringList& folders, const QString& appId);
// The same with the crash folder and this build's application identifier.
std::optional<int> crashCommandLine(const CommandLine& line);

}  // namespace pellavo
