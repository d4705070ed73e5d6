#pragma once
// A compact, smoothed picture of what is being heard, for audio-reactive
// visuals: four broad bands, a level, an onset strength and a 48-band
// spectrum, all 0…1. It sums the scope taps of every recently active channel,
// takes a windowed FFT and reduces it to log-spaced bands against adaptive
// ceilings. Each analyser keeps its own smoothing; one thread uses it at a
// time. Everything is allocated at creation.

#include "audio/analysis/RealFFT.h"

#include <array>
#include <atomic>
#include <memory>

namespace pellavo {

class AudioScope;

class AudioAnalyzer {
 public:
  static constexpr int kWindow = 2048;
  static constexpr int kBins = kWindow / 2;
  static constexpr int kBands = 48;

  struct Bands {
    std::array<float, 4> b{};  // low, low-mid, high-mid, high
    float level = 0;
    float onset = 0;
    std::array<float, kBands> spectrum{};
  };
  struct Target {
    std::array<float, kBands> values{};
    float level = 0;
  };

  // Replaces the measured spectrum by one made from the clock, for snapshots
  // and demonstrations. Views treat it as sound being present.
  // Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
  static std::atomic<bool> demo;

  // Hears the taps listed in `scope`, which it holds, so the scope lasts as long
  // as an analyser on another thread reads it; none: it hears nothing.
  explicit AudioAnalyzer(std::shared_ptr<AudioScope> scope);

  Bands analyze();
  const Bands& value() const { return value_; }
  int activeTaps() const { return activeTaps_; }
  float rawDb() const { return rawDb_; }
  const std::array<int, kBands + 1>& edges() const { return edges_; }

  // The unsmoothed band values and level of a window of kWindow samples;
  // moves the ceilings.
  Target spectrum(const float* samples);
  static Target demoBands(double t);

 private:
  std::shared_ptr<AudioScope> scope_;
  RealFFT fft_{kWindow};
  std::array<float, kWindow> samples_{};
  std::array<float, kWindow> window_{};
  std::array<float, kWindow> windowed_{};
  std::array<float, kBins> power_{};
  std::array<int, kBands + 1> edges_{};
  float ceiling_ = -30;
  std::array<float, kBands> binCeil_{};
  std::array<float, kBands> prev_{};
  float fluxAvg_ = 0.02f;
  Bands value_;
  int activeTaps_ = 0;
  float rawDb_ = -120;
};

}  // namespace pellavo
