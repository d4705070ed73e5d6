#pragma once
// The scene renderer's seams: kit looks and lenses, person mattes, 3D pictures
// and kit content. In place before the command-line modes, which draw kit
// scenes headless.

namespace pellavo {

class CommandLine;
class StudioModels;

void wireRenderer(const CommandLine& commandLine, StudioModels& models);

}  // namespace pellavo
