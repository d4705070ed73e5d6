#pragma once
// `--recordlab <folder>`: the record controls in every state, drawn to PNG in
// the light and the dark appearance for review.

#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

class Defaults;

// None when the flag is absent or has nothing after it. The lab's own
// recording centre reads `settings`.
std::optional<int> recordLabFlags(const CommandLine& line, Defaults& settings);

}  // namespace pellavo
