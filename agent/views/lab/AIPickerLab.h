#pragma once
// "--aipickerlab FOLDER": the AI picker's sample pictures, light and dark.

#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

std::optional<int> aiPickerLabFlags(const CommandLine& line);
// Renders the pictures into `folder`; always 0, with a line per picture written or not.
int runAIPickerLab(const QString& folder);

}  // namespace pellavo
