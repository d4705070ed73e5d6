#pragma once
// The headless labs of tracking. The tracking lab plays a folder of frames
// through one lens kit as a live camera (lens tracker, optional person mask,
// lens shader) and writes every rendered frame, a CSV of tracking and timing
// values and a summary of how often and how fast the face mesh locked. The
// effects lab checks the body tracker and the frame history that face and
// hand effects read, on the sample picture. Report lines are Turkish, on
// standard output; main thread only.

#include "support/CommandLine.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

using LabSay = std::function<void(const QString& line)>;

// "--tracklab FRAMES KIT OUT [FPS]": the run's exit status; none without the
// three arguments.
std::optional<int> trackLab(const CommandLine& line);
// The run itself; `rate` frames a second (30 when none or not above 0).
// `mask` and `settings` stand for PELLAVO_LABMASK and PELLAVO_LABSET.
int runTrackLab(const QString& frames, const QString& kit, const QString& out, std::optional<double> rate,
                bool mask, const QString& settings, const LabSay& say);

// The effects lab on `sample` (the bundle's "labs/standin-1.jpg" when empty); 0
// when it ran, 2 without a readable sample.
int fxLab(const LabSay& say, const QString& sample = {});

}  // namespace pellavo
