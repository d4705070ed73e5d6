#pragma once
// The lab's experiments and parity checks in their Linux forms. Each prints
// its lines through `out` and gives the process's exit status. The GL
// experiments run on a GL device of the lab's own; what has no measure here
// says so, and nothing prints a number it did not measure.

#include "engine/compositor/lab/LabBackgrounds.h"
#include "engine/model/StudioScene.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {
struct RendererServices;
}

namespace pellavo::lab {

using Out = std::function<void(const QString&)>;

// `submit`: the processor cost of handing GL work over, per texture set-up.
int submit(const Out& out);
// `poolreuse`: whether the picture pool hands the same memory back.
int poolReuse(const Out& out);
// `cimem`: the memory footprint after each step of the picture path. Scenes draw with `services`,
// as in every mode below that draws them.
int pictureMemory(const RendererServices& services, const std::vector<StudioScene>& scenes, const Out& out);
// `rpmem <variant>`: what one object of the picture path or the GL path costs in memory.
int variantMemory(const QString& variant, const Out& out);
// `quadmem [seconds]`: memory of the quad path over a run at 30 frames a second.
int quadMemory(const RendererServices& services, const std::vector<StudioScene>& scenes, double seconds,
               const Out& out);
// `parity <folder>`: every picture operation and filter, every quad-renderer
// case and every scene at every output size through the CPU and the GL path,
// both written as PNGs; 0 when no channel differs by more than 2.
int parity(const RendererServices& services, const std::vector<StudioScene>& scenes, const QString& folder,
           const Out& out);
// `quadparity <folder>`: the picture path against the quad path, and the
// engine's conversions against the libraries'.
int quadParity(const RendererServices& services, const std::vector<StudioScene>& scenes, const QString& folder,
               const Out& out);

// `bgparity <folder> [--time]`: every installed pixel background kit on the
// CPU path and the GL path at 720p and 1080p; with `timed` the time a frame
// takes on each, the kits reached through `kits`. 0 when every kit drew on
// both paths within 2 of each other.
int backgroundParity(const LabBackgroundServices& kits, const QString& folder, bool timed, const Out& out);

// The run length of `quadmem`: the number given, else 20 s.
double quadMemorySeconds(const std::optional<QString>& word);

// `needsGL`: measured on a GL device of the lab's own.
enum class VariantKind { measured, needsGL, unknown };
VariantKind variantKind(const QString& variant);

}  // namespace pellavo::lab
