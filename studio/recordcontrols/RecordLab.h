#pragma once
// `--recordlab <folder>`: the record controls in every state, drawn to PNG in
// the light and the dark appearance for review.

#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

// None when the flag is absent or has nothing after it.
std::optional<int> recordLabFlags(const CommandLine& line);

}  // namespace pellavo
