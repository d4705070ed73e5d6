#pragma once
// The scene renderer's seams: kit looks and lenses, person mattes, 3D pictures
// and kit content. In place before the command-line modes, which draw kit
// scenes headless.

namespace pellavo {

class CommandLine;

void wireRenderer(const CommandLine& commandLine);

}  // namespace pellavo
