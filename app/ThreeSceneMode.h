#pragma once
// "--threescene OUT [--layer DOC] [set:key=value …] [--bg DOC] [--two]
// [--vertical] [--frames] SECONDS": a headless measure of a scene with 3D
// content through the studio's scene renderer and quad renderer, first
// without its 3D parts and then with them, one line per pass, sample frames
// written as JPEG.

#include <optional>

namespace pellavo {

class BackgroundLibrary;
namespace three {
class ThreeHost;
}
class CommandLine;
struct RendererServices;

// A --bg document is held in `backgrounds`, through which the renderer resolves it; the
// 3D parts run in `host`, the one the studio's renderers draw through, and the
// renderers draw with `scenes`, the studio's.
std::optional<int> runThreeScene(const CommandLine& line, BackgroundLibrary& backgrounds, three::ThreeHost& host,
                                 const RendererServices& scenes);

}  // namespace pellavo
