#pragma once
// "--weblab": how many frames a second a page drawn by the web engine still
// makes in each window situation, how fast its picture can be taken, what
// the engine's processes cost and how the studio's own interaction drawing
// compares ("sonuc.txt"); with "hold" one load kept running for a while,
// with "dump" the quiz replay's frames written as a display list.
//
//   --weblab <page folder> <output folder>
//   --weblab dump <file> [seconds]
//   --weblab hold native|copy [seconds]
//   --weblab hold webkit <page folder> [seconds]
//
// This header names no web engine type: the lab's executable's entry includes it.

#include "diagnostics/labs/weblab/LabArguments.h"
#include "support/CommandLine.h"

#include <optional>

namespace pellavo::WebLayerLab {

// Before the application object exists, for --weblab only: the engine's
// scheme and flags.
void prepare(const CommandLine& line);

// The lab's run, as the studio's mode table ran it: none when "--weblab"
// is absent or lacks its two words.
std::optional<int> webLayerLab(const CommandLine& line);

}  // namespace pellavo::WebLayerLab
