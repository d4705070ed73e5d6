#pragma once
// The live pipeline self-test: a headless run of the program-output chain
// (live encoder, RTMP publishers, optional recorder) fed with a generated
// picture and tone, printing what happens and ending with an exit status.
//
//   --livetest <servers> <keys> <seconds> [recording]   the basic run
//   --livetest-dyn <servers> <keys>                       destinations added and removed while live

#include "support/CommandLine.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

// Where the run's lines go; called from several threads, one line at a time.
using LinePrinter = std::function<void(const QString& line)>;

// The mode entry: none when no run is asked for; otherwise runs it on the
// calling thread, prints its lines to standard output and gives the exit
// status: 0 after a complete run in which frames were encoded and every
// destination was live at its end (see PublishStanding.h), 1 otherwise.
std::optional<int> liveTestFlags(const CommandLine& line);
std::optional<int> liveTestFlags(const CommandLine& line, const LinePrinter& out);

}  // namespace pellavo
