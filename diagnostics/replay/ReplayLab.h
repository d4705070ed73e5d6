#pragma once
// `--replaylab <folder> [seconds]` and `--taketest <folder> [seconds]`: a
// scripted run of scene switches, kit transitions and moments on a private
// frame engine fed by the lab camera, recorded and drawn again. The replay
// lab draws the run again from its own records, raw and after an HEVC round
// trip of the camera; the take test records a real take and draws it again
// from the disk.

#include "support/CommandLine.h"

#include <QString>

#include <optional>

namespace pellavo {
struct RendererServices;
}
namespace pellavo::MomentEngine {
class Engine;
}

namespace pellavo::ReplayLab {

// None when neither flag is present or no folder follows it; otherwise the
// exit status after the run.
std::optional<int> enter(const CommandLine& line, MomentEngine::Engine& moments, const RendererServices& scenes);

// 0 when the run completed, 1 when the take or its encoder could not be made.
// The moments play in `engine`, the studio's; scenes draw with `scenes`, the studio's.
int run(const QString& folder, bool takeTest, double seconds, MomentEngine::Engine& engine,
        const RendererServices& scenes);

}  // namespace pellavo::ReplayLab
