#pragma once
// The live pipeline self-test: a headless run of the program-output chain
// (live encoder, RTMP publishers, optional recorder) fed with a generated
// picture and tone, printing what happens and ending with an exit status.
//
//   --livetest <servers> <keys> <seconds> [recording]   the basic run
//   --livetest-dyn <servers> <keys>                       destinations added and removed while live
//   --livetest-dikey <landscape server> <portrait server> <key> <seconds> <picture folder>
//                                                         a real scene in landscape and portrait at once

#include "output/livetest/LiveTestArguments.h"
#include "output/livetest/LiveTestDestinations.h"
#include "support/CommandLine.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

// The dual-orientation run draws a real scene, which output/ cannot: the
// caller that can hands it in. Gives the run's exit status.
using VerticalLiveTest =
    std::function<int(const LiveTestVertical& run, const LinePrinter& out, const Defaults& defaults)>;

// The mode entry: none when no run is asked for; otherwise runs it on the
// calling thread, prints its lines to `out` and gives the exit status: 0
// after a complete run in which frames were encoded and every destination
// was live at its end (see PublishStanding.h), 1 otherwise. The destinations
// read their settings from `defaults`. Without `vertical`, a
// dual-orientation request prints that this build has no such run and gives 1.
std::optional<int> liveTestFlags(const CommandLine& line, const Defaults& defaults,
                                 const LinePrinter& out = printToStandardOutput, const VerticalLiveTest& vertical = {});

}  // namespace pellavo
