#pragma once
// The small model of the audio/video sync measurement: time-stamped values on
// the host media clock, the motion between successive camera pictures and the
// offset estimator that cross-correlates sound events with picture events.
// Everything here is pure and may run on any thread.

#include "platform/picture/PixelBuffer.h"

#include <cmath>
#include <optional>
#include <vector>

namespace pellavo::AVSync {

enum class Kind { clap, lips };

struct Sample {
  double t = 0;  // seconds on the host media clock
  float v = 0;
  bool operator==(const Sample&) const = default;
};

constexpr int kGridColumns = 64;
constexpr int kGridRows = 36;

// 64 × 36 brightness values in 0…1, row by row from the first row in memory,
// read at the centres of the cells. BGRA pictures give (B+G+R)/765, NV12 its
// luma byte / 255. None for a picture smaller than the grid.
std::optional<std::vector<float>> brightnessGrid(const PixelBuffer& picture);

struct Motion {
  std::optional<std::vector<float>> last;
  double lastT = 0;

  // Mean absolute difference of two grids, stamped `t`.
  static Sample difference(const std::vector<float>& old, const std::vector<float>& now, double t);
  // One value per pair of pictures less than 0.2 s apart, at their midpoint.
  // A picture without a grid leaves the state as it was.
  std::optional<Sample> update(const PixelBuffer& picture, double t);
  std::optional<Sample> update(const std::vector<float>& grid, double t);
};

struct Estimate {
  double ms = 0;           // positive: the picture's events come later than the sound's
  double correlation = 0;  // the peak
  double dominance = 0;    // the peak over the best correlation 80 ms or more away
};

// On a 5 ms grid from `start`: linear between samples, held before the first
// and after the last.
std::vector<double> resample(const std::vector<Sample>& list, int n, double start);
double percentile(std::vector<double> values, double p);
// A centred box average of width w, the same length.
std::vector<double> smooth(const std::vector<double>& values, int w);
// Zero mean, unit population deviation; none for a flat signal.
std::optional<std::vector<double>> normalize(const std::vector<double>& values);

std::optional<Estimate> estimate(const std::vector<Sample>& sound, const std::vector<Sample>& picture, Kind kind,
                                 double minMs, double maxMs);

// x rounded to the nearest whole number, halves away from zero.
inline long long roundAway(double x) { return static_cast<long long>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }
// The delay a measured offset sets: tens of ms, halves away from zero, 0…500.
double delayForOffset(double ms);

}  // namespace pellavo::AVSync
