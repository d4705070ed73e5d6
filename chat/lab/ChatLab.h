#pragma once
// Headless checks of the chat drawn on air: "--chatlab <folder> [background]"
// renders and times the chat layer, "--alertlab <folder> [look]" renders and
// times the on-air chat card on wide and tall pictures, "--chatui <png>"
// renders the chat layer's settings panel. Nothing here touches the user's
// settings.

#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

// The exit status when one of the flags ran, none otherwise.
std::optional<int> chatOverlayLabFlags(const CommandLine& line);

}  // namespace pellavo
