#pragma once
// "--upgradetest MEDIA PROJECT OLD": checks that an older stored analysis of a
// video is brought up to date by the editor's per-video analysis instead of
// being redone, and prints what changed in one line.

#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

class Defaults;

// The speech model it asks is set up from `defaults`.
std::optional<int> silenceUpgradeCheck(const CommandLine& line, Defaults& defaults);

}  // namespace pellavo
