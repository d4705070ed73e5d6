#pragma once
// `--captionlab FOLDER [AUDIO [TARGET]]`: the caption layer rendered headless
// under scripted conditions into ten pictures, its cost per 1080p frame, and,
// with an audio file, the whole caption chain run on that file while a flicker
// check watches the drawn caption frame by frame.

#include <optional>

namespace pellavo {

class CommandLine;
class Defaults;

// The speech model of the run on a file is set up from `defaults`.
std::optional<int> captionLabFlags(const CommandLine& line, Defaults& defaults);

}  // namespace pellavo
