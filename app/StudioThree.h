#pragma once
// The 3D host in the studio: the scene renderer's 3D frames, the interaction
// centre's events, still pictures in the tool-server and kit-render modes.

namespace pellavo {

class CommandLine;

void installThreeHost(const CommandLine& commandLine);

}  // namespace pellavo
