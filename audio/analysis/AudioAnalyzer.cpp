/*
 * Turns the latest window of sound into smoothed values for visuals. Each analyze() call picks a
 * target, from demoBands() in demo mode or from spectrum() over the samples the scope gathered,
 * and moves value_ towards it, quickly upwards and slowly downwards. With no active tap the target
 * is all zeros, so the values fade out. Ceilings, flux average and smoothing advance once per
 * call, not with time, so the call rate sets how fast they react.
 */
#include "audio/analysis/AudioAnalyzer.h"

#include "audio/analysis/AudioScope.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace pellavo {

std::atomic<bool> AudioAnalyzer::demo{false};

namespace {
float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
}  // namespace

AudioAnalyzer::AudioAnalyzer(std::shared_ptr<AudioScope> scope) : scope_(std::move(scope)) {
  double sum = 0;
  for (int i = 0; i < kWindow; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kWindow));
    sum += window_[i];
  }
  // Scales the window to a mean of 1, so tapering leaves the average gain unchanged.
  for (auto& w : window_) w = static_cast<float>(w * kWindow / sum);
  const double binWidth = 48000.0 / kWindow;
  for (int c = 0; c <= kBands; ++c) {
    const int e = static_cast<int>(40.0 * std::pow(400.0, c / 48.0) / binWidth);
    edges_[c] = std::clamp(e, 1, kBins - 1);
  }
  binCeil_.fill(-60);
}

AudioAnalyzer::Target AudioAnalyzer::spectrum(const float* samples) {
  double squares = 0;
  for (int i = 0; i < kWindow; ++i) {
    squares += static_cast<double>(samples[i]) * samples[i];
    windowed_[i] = samples[i] * window_[i];
  }
  rawDb_ = static_cast<float>(20.0 * std::log10(std::max(std::sqrt(squares / kWindow), 1e-7)));
  fft_.power(windowed_.data(), power_.data());

  std::array<float, kBands> d{};
  float loudest = -1e9f;
  for (int i = 0; i < kBands; ++i) {
    const int lo = edges_[i];
    // Low bands are narrower than a bin and can share edges: band 0 has 1 and 1, yet still reads
    // bin 1, and the mean never divides by zero.
    const int hi = std::max(edges_[i + 1], lo + 1);
    double mean = 0;
    for (int k = lo; k < hi; ++k) mean += power_[k];
    mean /= hi - lo;
    // Tilted by 3 dB per octave of band index so the highs are not drowned by the bass.
    d[i] = static_cast<float>(10.0 * std::log10(mean + 1e-12) + 3.0 * std::log2((i + 1) / 6.0));
    loudest = std::max(loudest, d[i]);
  }
  ceiling_ = std::max(loudest, ceiling_ - 0.25f);
  // A band's ceiling jumps to a new peak and sinks 0.18 dB per call; both kinds of ceiling move
  // before the -70 dB gate.
  for (int i = 0; i < kBands; ++i) binCeil_[i] = std::max(d[i], binCeil_[i] - 0.18f);

  Target t;
  if (rawDb_ > -70) {
    for (int i = 0; i < kBands; ++i) {
      // At 24 dB below the shared ceiling and 15 dB below its own, a band gets 0.5 from both, and
      // 0.5^1.5 gives about 0.35.
      const float global = clamp01((d[i] - (ceiling_ - 48)) / 48);
      const float own = clamp01((d[i] - (binCeil_[i] - 30)) / 30);
      t.values[i] = std::pow(0.4f * global + 0.6f * own, 1.5f);
    }
    t.level = clamp01((rawDb_ + 60) / 45);
  }
  return t;
}

AudioAnalyzer::Target AudioAnalyzer::demoBands(double t) {
  // Beats fall every half second; the snare sounds on odd ones, so t = 10.5 (beat 21) has it and t
  // = 10 does not.
  const double phase = 2 * t - std::floor(2 * t);
  const double kick = std::exp(-7 * phase);
  const double snare = static_cast<int64_t>(std::floor(2 * t)) % 2 != 0 ? std::exp(-9 * phase) : 0.0;
  const double hat = std::exp(-14 * (4 * t - std::floor(4 * t)));
  const double swell = std::clamp((std::sin(0.3 * t) + 0.6) * 1.5, 0.0, 1.0);
  const double centre = (std::sin(0.9 * t) * 0.5 + 0.5) * 0.3 + 0.25;
  Target out;
  for (int i = 0; i < kBands; ++i) {
    const double x = i / 47.0;
    const double v = (1 - x) * 0.12 + std::exp(-std::pow(7 * (x - 0.42), 2)) * snare * 0.8 +
                     std::exp(-90 * x * x) * kick + std::exp(-std::pow(6 * (x - 0.85), 2)) * hat * 0.7 +
                     std::exp(-std::pow(12 * (x - centre), 2)) * 0.45;
    out.values[i] = static_cast<float>(std::min(v * swell, 1.0));
  }
  out.level = static_cast<float>(std::min((kick * 0.6 + 0.35) * swell, 1.0));
  return out;
}

AudioAnalyzer::Bands AudioAnalyzer::analyze() {
  Target t;
  if (demo.load(std::memory_order_relaxed)) {
    t = demoBands(MediaClock::now());
  } else if (scope_) {
    activeTaps_ = scope_->gather(kWindow, samples_.data());
    if (activeTaps_ >= 1) t = spectrum(samples_.data());
  }
  float flux = 0;
  for (int i = 0; i < kBands; ++i) {
    float& s = value_.spectrum[i];
    const float v = t.values[i];
    s += (v - s) * (v > s ? 0.75f : 0.22f);
    flux += std::max(v - prev_[i], 0.0f) * (i < 16 ? 1.6f : 1.0f);
    prev_[i] = v;
  }
  const float f = flux / kBands;
  // Judged against the average before this call's flux joins it: with an average of 0.02, a flux
  // of 0.077 gives 0.035 / 0.07 = 0.5.
  const float raw = clamp01((f - 1.5f * fluxAvg_ - 0.012f) / (2 * fluxAvg_ + 0.03f));
  fluxAvg_ += (f - fluxAvg_) * 0.06f;
  value_.onset = std::max(raw, value_.onset * 0.68f);
  value_.level += (t.level - value_.level) * (t.level > value_.level ? 0.6f : 0.12f);
  for (int q = 0; q < 4; ++q) {
    float sum = 0;
    for (int i = 12 * q; i < 12 * q + 12; ++i) sum += value_.spectrum[i];
    value_.b[q] = sum / 12;
  }
  return value_;
}

}  // namespace pellavo
