#pragma once
// "--aipickerlab FOLDER": the AI picker's sample pictures, light and dark.

#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

class Defaults;

std::optional<int> aiPickerLabFlags(const CommandLine& line, Defaults& settings);
// Renders the pictures into `folder`; always 0, with a line per picture written or not. The pickers keep
// their choices in `settings` while the lab runs, which it leaves as it found it.
int runAIPickerLab(const QString& folder, Defaults& settings);

}  // namespace pellavo
