#pragma once
// "--avsynclab [images…]": the offset estimator against synthetic takes whose
// delay is known (claps against hand motion at 30 and 60 pictures a second,
// speech envelope against mouth opening), then the lip reader on each still
// picture named (".jpg" or ".png"). Prints Turkish report lines; status 0.

#include "audio/avsync/AVSync.h"
#include "support/CommandLine.h"

#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace pellavo::AVSyncLab {

struct Take {
  std::vector<AVSync::Sample> audio;
  std::vector<AVSync::Sample> video;
};

// Uniform in [lo, hi] from `random`.
using Random = std::function<double(double lo, double hi)>;

// 0 = hands together, 1 = apart, around the clap times.
double handGap(double t, const std::vector<double>& claps);
// The 64 × 36 brightness grid of two hand bars at gap `gap` (noise added).
std::vector<float> handPicture(double gap, const Random& random);
// Claps at 2.1, 3.5 and 4.9 s; the picture `delayMs` late.
Take synthClapSignals(double delayMs, double rate, const Random& random);
// Syllables for 15 s; the mouth leads the sound by `leadMs`, the picture `delayMs` late.
Take synthLipSignals(double delayMs, double leadMs, const Random& random);

// The report lines of the synthetic part (23 lines) and the largest clap error.
std::vector<QString> syntheticReport(const Random& random, double* largestClapError = nullptr);

}  // namespace pellavo::AVSyncLab

namespace pellavo {
// None without the flag; otherwise runs the lab and gives status 0.
std::optional<int> avsyncLab(const CommandLine& line);
}  // namespace pellavo
