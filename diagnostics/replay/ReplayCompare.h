#pragma once
// A recorded run drawn again: from its own records (states, events, camera
// pictures) or from the take written to disk, compared frame by frame with
// what the live engine delivered; and the HEVC round trip of the camera.

#include "onair/moments/MomentRecords.h"
#include "diagnostics/replay/Capture.h"
#include "platform/picture/PixelBuffer.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo {
class MomentLibrary;
struct RendererServices;
}

namespace pellavo::ReplayLab {

// MiB of a file in a folder; 0 when it cannot be read.
double fileMegabytes(const QString& name, const QString& folder);

// Prints "kayıt okunamadı" for a take that does not open.
void replayFromDisk(const RendererServices& scenes, const QString& takeFolder, const std::vector<FrameRec>& live,
                    const QString& folder, double t0);

using FrameSource = std::function<PixelBufferRef(int cameraFrame)>;
// The replayed thumbnails by live frame index; the moments replay with the
// live engine's configuration and the kit moments of `moments`, the states'
// kit transitions from `transitions`.
std::map<size_t, QByteArray> replayCompare(const RendererServices& scenes, const std::vector<FrameRec>& live,
                                           const std::vector<StateRec>& states,
                                           const std::vector<MomentEngine::Event>& events,
                                           const MomentEngine::Config& liveConfig, const QString& label,
                                           const QString& folder, const TransitionLibrary& transitions,
                                           const MomentLibrary& moments, const FrameSource& source);

// The camera pictures through HEVC into `path` and decoded back, in order;
// none when either way fails.
std::optional<std::vector<PixelBufferRef>> hevcReencode(const std::vector<std::pair<double, PixelBufferRef>>& frames,
                                                        const QString& path);

}  // namespace pellavo::ReplayLab
