#pragma once
// The live pipeline self-test: a headless run of the program-output chain
// (live encoder, RTMP publishers, optional recorder) fed with a generated
// picture and tone, printing what happens and ending with an exit status.
//
//   --livetest <servers> <keys> <seconds> [recording]   the basic run
//   --livetest-dyn <servers> <keys>                       destinations added and removed while live

#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

// The mode entry: none when no run is asked for; otherwise runs it on the
// calling thread and gives the exit status (0 after a complete run where every
// destination went live and frames were encoded).
std::optional<int> liveTestFlags(const CommandLine& line);

}  // namespace pellavo
