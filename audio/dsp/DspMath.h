#pragma once
// The engine's one format: 48 kHz interleaved stereo float, in blocks of at
// most 8192 frames, and the level conversions every meter uses.

#include <cmath>
#include <cstdint>

namespace pellavo {

constexpr double kAudioRate = 48000.0;
constexpr int64_t kMaxBlockFrames = 8192;
constexpr int64_t kMaxBlockSamples = 2 * kMaxBlockFrames;

inline float dbToLinear(float db) { return std::pow(10.0f, db / 20.0f); }
// Bottoms out at -120 dB.
inline float linearToDb(float x) { return 20.0f * std::log10(std::fmax(x, 0.000001f)); }

}  // namespace pellavo
