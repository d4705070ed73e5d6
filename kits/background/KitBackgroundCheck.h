#pragma once
// The quality check of a background kit: it renders the item over a
// simulated sound track at 1920 × 1080, compares small bitmaps of the
// renders (does it draw, move, still move half an hour in, follow the
// user's colours) and measures what one frame costs.

#include "kits/background/KitBackgroundItem.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "audio/analysis/AudioAnalyzer.h"

#include <array>
#include <optional>
#include <vector>

namespace pellavo {

struct SimulatedSound {
  std::vector<float> spectrum = std::vector<float>(48, 0.f);
  std::array<float, 4> bands{0, 0, 0, 0};
  float level = 0;
  float onset = 0;
};
SimulatedSound simulatedSpectrum(bool playing, double t);
// The same sound as the analysis a 3D item hears.
AudioAnalyzer::Bands simulatedBands(bool playing, double t);
// A clocked 1920 × 1080 request of the item at `t` over the simulated sound.
KitBackgroundPlayer::Request simulatedRequest(const KitBackgroundItem& item, double t, bool playing,
                                              std::vector<float> settings, const RGBA& base, const RGBA& accent);

// Adds the findings; the frame cost in milliseconds (0 or more), timed here
// unless the caller hands one it measured.
double kitBackgroundQualityCheck(const KitBackgroundItem& item, KitReport& report,
                                 const std::optional<std::vector<float>>& settings = std::nullopt,
                                 std::optional<double> measuredCost = std::nullopt);

// The cost finding for a measured cost, if any (visible for tests).
std::optional<KitIssue> kitBackgroundCostFinding(double cost);

}  // namespace pellavo
