#pragma once
// `--captionlab FOLDER [AUDIO [TARGET]]`: the caption layer rendered headless
// under scripted conditions into ten pictures, its cost per 1080p frame, and,
// with an audio file, the whole caption chain run on that file while a flicker
// check watches the drawn caption frame by frame.

#include <optional>

namespace pellavo {

class CommandLine;

std::optional<int> captionLabFlags(const CommandLine& line);

}  // namespace pellavo
