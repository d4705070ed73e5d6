#pragma once
// "--threescene OUT [--layer DOC] [set:key=value …] SECONDS": a headless
// measure of a scene with one 3D layer through the studio's scene renderer,
// first without its 3D layer and then with it, one line per pass, sample
// frames written as JPEG.

#include <optional>

namespace pellavo {

class CommandLine;

std::optional<int> runThreeScene(const CommandLine& line);

}  // namespace pellavo
