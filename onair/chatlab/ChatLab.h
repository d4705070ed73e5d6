#pragma once
// Headless checks of the chat drawn on air: "--chatlab <folder> [background]"
// renders and times the chat layer, "--alertlab <folder> [look]" renders and
// times the on-air chat card on wide and tall pictures, "--chatui <png>"
// renders the chat layer's settings panel. Nothing here touches the user's
// settings.

#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

class Defaults;

// "--chatui <png>"; the exit status when it ran, none otherwise.
std::optional<int> chatUILabFlags(const CommandLine& line);
// "--alertlab" and "--chatlab", in that order; the alert looks are those
// installed as `defaults` tells.
std::optional<int> chatOverlayLabFlags(const CommandLine& line, Defaults& defaults);

}  // namespace pellavo
