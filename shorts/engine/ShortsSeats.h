#pragma once
// The speaking seats of a multi-camera talk, found by reading frames of a
// candidate's pieces of one movie file. Runs on any thread; it touches no
// controller or preview.

#include "shorts/finder/ShortAI.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::shorts {

// The faces seen in one picture at a time (ShortGroup::frameFaces when unset).
using FrameFaces = std::function<std::vector<ShortGroup::Seen>(const PixelBuffer& picture, double t)>;

// Four frames a second over `pieces` (seconds of `file`), 120 at most; none
// when the video cannot be read or no two steady seats show.
std::optional<std::vector<ShortGroup::Seat>> detectGroupSeats(const QString& file,
                                                              const std::vector<std::pair<double, double>>& pieces,
                                                              const FrameFaces& faces = {});

}  // namespace pellavo::shorts
