// The vowel layer: where a recording holds a steady voiced sound (a drawn-out
// vowel or a hum) and where it is quiet, from the audio alone. Frames of 25 ms
// every 10 ms at 16 kHz; a 512-point spectrum in 20 bands for the change
// between frames and an autocorrelation at 8 kHz for pitch and regularity.

#include "speech/silencecut/SilenceCut.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace pellavo {

namespace {

constexpr int kHop = 160;
constexpr int kFrame = 400;
constexpr int kFft = 512;
constexpr int kBands = 20;
constexpr double kRate = 16000;

std::array<int, kBands + 1> bandEdges() {
  std::array<int, kBands + 1> e{};
  e[0] = 3;  // 100 Hz
  for (int i = 1; i <= kBands; ++i)
    e[static_cast<size_t>(i)] = static_cast<int>(100 * std::pow(40.0, i / 20.0) / kRate * kFft);
  return e;
}

struct PlanDeleter {
  void operator()(fftwf_plan_s* p) const { fftwf_destroy_plan(p); }
};
struct FftwDeleter {
  void operator()(void* p) const { fftwf_free(p); }
};

}  // namespace

namespace {

// The frame features of a sound handed over in blocks: it keeps only the
// samples of the frames still to come, so that a long recording's scan holds
// a block, not the file.
class FeatureScan {
 public:
  explicit FeatureScan(double threshold) : threshold_(threshold) {
    for (int i = 0; i < kFrame; ++i)
      window_[static_cast<size_t>(i)] = 0.5f * (1 - std::cos(2 * std::numbers::pi_v<float> * static_cast<float>(i) / kFrame));
    in_.reset(static_cast<float*>(fftwf_malloc(sizeof(float) * kFft)));
    out_.reset(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (kFft / 2 + 1))));
    if (!in_ || !out_) return;
    // Plans are made once per file; FFTW's planner is not thread-safe.
    static std::mutex planLock;
    std::lock_guard guard(planLock);
    plan_.reset(fftwf_plan_dft_r2c_1d(kFft, in_.get(), out_.get(), FFTW_ESTIMATE));
  }

  // Room for `frames` frames' measures at once: grown a frame at a time, the
  // lists of a long recording were copied at each doubling, and old and new
  // copies together came to twice their size (some 110 MB over ten hours).
  void reserve(size_t frames) {
    f_.level.reserve(frames);
    f_.regularity.reserve(frames);
    f_.pitch.reserve(frames);
    f_.change.reserve(frames);
  }

  void push(const float* samples, size_t count) {
    pending_.insert(pending_.end(), samples, samples + count);
    received_ += count;
    while ((next_ - base_) * kHop + kFrame <= pending_.size()) {
      analyse(pending_.data() + (next_ - base_) * kHop, next_);
      ++next_;
    }
    const size_t used = (next_ - base_) * kHop;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(std::min(used, pending_.size())));
    base_ = next_;
  }

  SilenceCut::Features finish() {
    const size_t n = received_ / kHop;
    // Too short a sound, or no transform to analyse it with, keeps no frame's measure.
    if (received_ < 800 || !plan_) f_ = {};
    f_.level.resize(n, -120);
    f_.regularity.resize(n, 0);
    f_.pitch.resize(n, 0);
    f_.change.resize(n, 99);
    return std::move(f_);
  }

 private:
  void analyse(const float* frame, size_t i) {
    f_.level.push_back(-120);
    f_.regularity.push_back(0);
    f_.pitch.push_back(0);
    f_.change.push_back(99);
    double sum = 0;
    for (int j = 0; j < kFrame; ++j) sum += static_cast<double>(frame[j]) * frame[j];
    f_.level[i] = 10 * std::log10(std::max(sum / kFrame, 1e-12));
    if (f_.level[i] <= threshold_ || !plan_) {
      previous_[0] = 0;  // the next analysed frame has no previous one
      return;
    }
    float* in = in_.get();
    fftwf_complex* out = out_.get();
    for (int j = 0; j < kFrame; ++j) in[j] = frame[j] * window_[static_cast<size_t>(j)];
    std::fill(in + kFrame, in + kFft, 0.0f);
    fftwf_execute(plan_.get());
    for (int k = 0; k < 256; ++k) power_[static_cast<size_t>(k)] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
    for (int k = 0; k < kBands; ++k) {
      const int lo = std::max(edges_[static_cast<size_t>(k)], 1);
      const int hi = std::max(std::min(edges_[static_cast<size_t>(k + 1)], 256), lo + 1);
      double band = 0;
      for (int b = lo; b < hi; ++b) band += power_[static_cast<size_t>(b)];
      bands_[static_cast<size_t>(k)] = 10 * std::log10(std::max(band, 1e-10));
    }
    if (previous_[0] != 0) {
      double d = 0;
      for (int k = 0; k < kBands; ++k) d += std::fabs(bands_[static_cast<size_t>(k)] - previous_[static_cast<size_t>(k)]);
      f_.change[i] = static_cast<float>(d / kBands);
    }
    previous_ = bands_;

    float E = 0;
    for (int j = 0; j < 200; ++j) {
      x_[static_cast<size_t>(j)] = (frame[2 * j] + frame[2 * j + 1]) / 2;
      E += x_[static_cast<size_t>(j)] * x_[static_cast<size_t>(j)];
    }
    if (!(E > 0)) return;
    float best = 0;
    int bestLag = 0;
    for (int m = 20; m <= 115; ++m) {
      float dot = 0;
      for (int j = 0; j < 200 - m; ++j) dot += x_[static_cast<size_t>(j)] * x_[static_cast<size_t>(j + m)];
      const float r = dot / E * 200.0f / static_cast<float>(200 - m);
      if (r > best) {
        best = r;
        bestLag = m;
      }
    }
    if (bestLag > 0) {
      f_.regularity[i] = best;
      f_.pitch[i] = 8000.0 / bestLag;
    }
  }

  double threshold_;
  SilenceCut::Features f_;
  std::vector<float> pending_;  // the samples from frame `base_` on
  size_t base_ = 0, next_ = 0, received_ = 0;
  std::unique_ptr<float, FftwDeleter> in_;
  std::unique_ptr<fftwf_complex, FftwDeleter> out_;
  std::unique_ptr<fftwf_plan_s, PlanDeleter> plan_;
  std::array<float, kFrame> window_{};
  const std::array<int, kBands + 1> edges_ = bandEdges();
  std::array<double, kBands> previous_{};
  std::array<double, kBands> bands_{};
  std::array<float, 256> power_{};
  std::array<float, 200> x_{};
};

}  // namespace

SilenceCut::Features SilenceCut::frameFeatures(const std::vector<float>& s, double T) {
  FeatureScan scan(T);
  // In blocks, as a file is read, so that both roads are one.
  constexpr size_t kBlock = 16000;
  for (size_t at = 0; at < s.size(); at += kBlock) scan.push(s.data() + at, std::min(kBlock, s.size() - at));
  return scan.finish();
}

Result<SilenceCut::Features> SilenceCut::frameFeatures(const QString& path, double threshold) {
  FeatureScan scan(threshold);
  if (const std::optional<double> seconds = soundSeconds(path)) scan.reserve(size_t(*seconds * kRate / kHop) + 100);
  auto read = readMono16k(path, [&](const float* samples, size_t count) { scan.push(samples, count); });
  if (!read) return read.failure();
  return scan.finish();
}

std::vector<SilenceCut::Span> SilenceCut::voicedIslands(const Features& f, double T) {
  const int64_t n = static_cast<int64_t>(f.level.size());
  std::vector<Span> islands;
  if (n <= 4) return islands;
  auto voiced = [&](int64_t j) {
    if (j < 2 || j >= n - 2) return false;
    const double p = f.pitch[static_cast<size_t>(j)];
    const double before = f.pitch[static_cast<size_t>(j - 1)];
    if (!(p >= 60 && p <= 450) || !(p > 0 && before > 0)) return false;
    const double r = p / before;
    if (!(std::min({std::fabs(r - 1), std::fabs(r * 0.5 - 1), std::fabs(r * 2 - 1)}) < 0.08)) return false;
    std::array<float, 5> c{};
    for (int k = 0; k < 5; ++k) c[static_cast<size_t>(k)] = f.change[static_cast<size_t>(j - 2 + k)];
    std::sort(c.begin(), c.end());
    return c[2] < 1.8f && f.regularity[static_cast<size_t>(j)] > 0.5f;
  };
  auto keep = [&](int64_t start, int64_t end) {
    if (static_cast<double>(end - start) * kHop / kRate >= 0.18)
      islands.push_back(widenIsland(Span{start * kHop / kRate, end * kHop / kRate, {}, {}, {}}, f.level, f.change, n, T));
  };
  int64_t start = -1;
  int unvoiced = 0;
  for (int64_t j = 0; j < n; ++j) {
    if (voiced(j)) {
      if (start < 0) start = j;
      unvoiced = 0;
    } else if (start >= 0 && ++unvoiced == 3) {
      keep(start, j - 2);
      start = -1;
      unvoiced = 0;
    }
  }
  if (start >= 0) keep(start, n - unvoiced);
  return islands;
}

SilenceCut::Span SilenceCut::widenIsland(const Span& island, const std::vector<double>& level,
                                         const std::vector<float>& change, int64_t frameCount, double threshold) {
  return widenVowelSpan(island, kHop, frameCount, level, kRate, threshold, change);
}

SilenceCut::VowelsAndQuiet SilenceCut::vowelsAndQuiet(const Features& f, double T) {
  VowelsAndQuiet out;
  const size_t n = f.level.size();
  size_t i = 0;
  while (i < n) {
    if (f.level[i] > T) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && f.level[j] <= T) ++j;
    if (j - i >= 7) out.quiet.push_back(Span{static_cast<double>(i) * 0.01, static_cast<double>(j) * 0.01, {}, {}, {}});
    i = j;
  }
  out.vowels = voicedIslands(f, T);
  return out;
}

Result<SilenceCut::VowelsAndQuiet> SilenceCut::vowelsAndQuiet(const QString& path, double threshold) {
  auto features = frameFeatures(path, threshold);
  if (!features) return features.failure();
  return vowelsAndQuiet(*features, threshold);
}

}  // namespace pellavo
