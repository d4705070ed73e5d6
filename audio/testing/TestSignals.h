#pragma once
// Test signals and measurements shared by the audio tests: sines, levels and
// a Goertzel detector for telling tones apart in a mix.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pellavo::testsignals {

constexpr double kRate = 48000.0;

// Interleaved stereo sine; `phase` in frames lets blocks join seamlessly.
inline void sine(float* out, int64_t frames, double hz, double amplitude, int64_t startFrame = 0,
                 bool left = true, bool right = true) {
  for (int64_t i = 0; i < frames; ++i) {
    const float v = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * double(startFrame + i) / kRate));
    out[2 * i] = left ? v : 0.0f;
    out[2 * i + 1] = right ? v : 0.0f;
  }
}

inline std::vector<float> sineBlock(int64_t frames, double hz, double amplitude, int64_t startFrame = 0) {
  std::vector<float> v(static_cast<size_t>(2 * frames));
  sine(v.data(), frames, hz, amplitude, startFrame);
  return v;
}

// RMS of one side (0 left, 1 right) over frames [from, to).
inline double rms(const float* s, int64_t from, int64_t to, int side) {
  double sum = 0;
  for (int64_t i = from; i < to; ++i) sum += double(s[2 * i + side]) * s[2 * i + side];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

inline double db(double x) { return 20.0 * std::log10(std::max(x, 1e-9)); }

// Amplitude of the `hz` component of one side, by the Goertzel recurrence,
// normalised so that a sine of amplitude A reads A.
inline double goertzel(const float* s, int64_t frames, double hz, int side = 0) {
  const double w = 2 * M_PI * hz / kRate;
  const double coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int64_t i = 0; i < frames; ++i) {
    const double s0 = s[2 * i + side] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / double(frames);
}

// The median of the tone's amplitude over 10 ms windows: a recording from a
// busy machine may carry a short dropout (and a phase jump) here and there,
// which would drag a whole-recording measurement down.
inline double steadyTone(const float* s, int64_t frames, double hz, int side = 0) {
  std::vector<double> levels;
  for (int64_t at = 0; at + 480 <= frames; at += 480) levels.push_back(goertzel(s + 2 * at, 480, hz, side));
  if (levels.empty()) return 0;
  std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
  return levels[levels.size() / 2];
}

}  // namespace pellavo::testsignals
