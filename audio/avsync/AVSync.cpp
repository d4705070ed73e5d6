/*
 * Estimates how far the picture runs behind or ahead of the sound. Motion turns successive
 * pictures into brightness grids and samples of how much they changed; estimate() puts those and
 * the sound samples on a common 5 ms grid, shapes both so that matching events stand out, and
 * slides one along the other to find the lag with the highest correlation. A positive result means
 * the picture's event comes later than the sound's. Too little data or a flat series gives an
 * empty optional.
 */
#include "audio/avsync/AVSync.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pellavo::AVSync {

namespace {
constexpr double kStep = 0.005;
}

std::optional<std::vector<float>> brightnessGrid(const PixelBuffer& picture) {
  const int w = picture.width(), h = picture.height();
  if (w < kGridColumns || h < kGridRows) return std::nullopt;
  const uint8_t* base = picture.plane(0);
  if (!base) return std::nullopt;
  const int stride = picture.bytesPerRow(0);
  const bool bgra = picture.format() == PixelFormat::bgra;
  std::vector<float> grid(size_t(kGridColumns * kGridRows));
  for (int i = 0; i < kGridRows; ++i) {
    // Takes the single pixel at each cell's centre; the size check above keeps cells at least one
    // pixel wide and high.
    const int y = (h * (2 * i + 1)) / (2 * kGridRows);
    const uint8_t* row = base + ptrdiff_t(y) * stride;
    for (int j = 0; j < kGridColumns; ++j) {
      const int x = (w * (2 * j + 1)) / (2 * kGridColumns);
      float v;
      if (bgra) {
        const uint8_t* px = row + ptrdiff_t(x) * 4;
        v = float(int(px[0]) + int(px[1]) + int(px[2])) / 765.0f;
      } else {
        v = float(row[x]) / 255.0f;
      }
      grid[size_t(i * kGridColumns + j)] = v;
    }
  }
  return grid;
}

Sample Motion::difference(const std::vector<float>& old, const std::vector<float>& now, double t) {
  if (now.empty()) return {t, 0};
  double sum = 0;
  const size_t n = std::min(old.size(), now.size());
  for (size_t i = 0; i < n; ++i) sum += std::fabs(double(now[i]) - double(old[i]));
  return {t, float(sum / double(now.size()))};
}

std::optional<Sample> Motion::update(const std::vector<float>& grid, double t) {
  std::optional<Sample> sample;
  // The change belongs between the two pictures: 1.00 s and 1.04 s give a sample at 1.02 s. A gap
  // of 0.2 s or more gives none, but the grid is still kept for the next call.
  if (last && last->size() == grid.size() && t - lastT < 0.2) sample = difference(*last, grid, (lastT + t) / 2);
  last = grid;
  lastT = t;
  return sample;
}

std::optional<Sample> Motion::update(const PixelBuffer& picture, double t) {
  auto grid = brightnessGrid(picture);
  if (!grid) return std::nullopt;
  return update(*grid, t);
}

// Walks the list once, so the samples must be in time order; before the first and after the last
// sample their values are held.
std::vector<double> resample(const std::vector<Sample>& list, int n, double start) {
  if (n <= 0) return {};
  std::vector<double> out(size_t(n), 0.0);
  if (list.empty()) return out;
  size_t j = 0;
  const size_t last = list.size() - 1;
  for (int i = 0; i < n; ++i) {
    const double c = start + i * kStep;
    while (j != last && c >= list[j + 1].t) ++j;
    if (c <= list[0].t) out[size_t(i)] = list[0].v;
    else if (j == last) out[size_t(i)] = list[last].v;
    else {
      const double span = std::max(list[j + 1].t - list[j].t, 1e-9);
      out[size_t(i)] = double(list[j].v) + (c - list[j].t) / span * (double(list[j + 1].v) - double(list[j].v));
    }
  }
  return out;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = std::trunc(p * double(values.size() - 1));
  const size_t index = at <= 0 ? 0 : std::min(values.size() - 1, size_t(at));
  return values[index];
}

std::vector<double> smooth(const std::vector<double>& values, int w) {
  const int count = int(values.size());
  if (w < 2 || w >= count) return values;
  std::vector<double> means(static_cast<size_t>(count));
  double sum = 0;
  for (int j = 0; j < count; ++j) {
    sum += values[size_t(j)];
    if (j >= w) sum -= values[size_t(j - w)];
    means[size_t(j)] = sum / double(std::min(j + 1, w));
  }
  // The running mean looks backwards, so shifting it by half the width centres it; repeating the
  // last mean restores the length.
  const int half = w / 2;
  std::vector<double> out(means.begin() + half, means.end());
  out.insert(out.end(), size_t(half), means.back());
  return out;
}

std::optional<std::vector<double>> normalize(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  const double n = double(values.size());
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
  double var = 0;
  for (double x : values) var += (x - mean) * (x - mean);
  const double sigma = std::sqrt(var / n);
  // A flat series has no shape to compare and would divide by zero.
  if (sigma <= 1e-9) return std::nullopt;
  std::vector<double> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) out[i] = (values[i] - mean) / sigma;
  return out;
}

std::optional<Estimate> estimate(const std::vector<Sample>& sound, const std::vector<Sample>& picture, Kind kind,
                                 double minMs, double maxMs) {
  if (sound.size() <= 20 || picture.size() <= 10) return std::nullopt;
  // Keeps every lag inside the picture samples: with lags from -200 to 500 ms and both lists
  // covering 0 to 10 s, this leaves 0.2 to 9.5 s.
  const double start = std::max(sound.front().t, picture.front().t - minMs / 1000);
  const double end = std::min(sound.back().t, picture.back().t - maxMs / 1000);
  const double span = end - start;
  if (!(span > 1.5)) return std::nullopt;
  const int n = int(std::trunc(span / kStep));

  const std::vector<double> A = resample(sound, n, start);
  std::vector<double> F(size_t(n), 0.0);
  if (kind == Kind::clap) {
    // Only a jump above the previous three steps (15 ms) counts: 0.1, 0.1, 0.2, 0.9 gives 0.7.
    for (int i = 3; i < n; ++i) {
      const double before = std::max({A[size_t(i - 1)], A[size_t(i - 2)], A[size_t(i - 3)]});
      F[size_t(i)] = std::max(0.0, A[size_t(i)] - before);
    }
  } else {
    const double floor = percentile(A, 0.2);
    std::vector<double> cut(A.size());
    for (size_t i = 0; i < A.size(); ++i) cut[i] = std::max(A[i], floor);
    F = smooth(cut, 8);
  }

  const int lmin = int(roundAway(minMs / 1000 / kStep));
  const int lmax = int(roundAway(maxMs / 1000 / kStep));
  if (lmax < lmin) return std::nullopt;
  // The extra steps let index j + k reach n - 1 + lmax - lmin, the last element.
  const int m = n + lmax - lmin;
  const std::vector<double> V = resample(picture, m, start + minMs / 1000);
  std::vector<double> G;
  if (kind == Kind::clap) {
    const std::vector<double> S = smooth(V, 6);
    G.assign(size_t(m), 0.0);
    // Marks where motion falls across 40 ms, so a movement that stops lines up with the jump in
    // sound.
    for (int i = 4; i + 4 < m; ++i) G[size_t(i)] = std::max(0.0, S[size_t(i - 4)] - S[size_t(i + 4)]);
  } else {
    G = smooth(V, 4);
  }

  const auto a = normalize(F);
  const auto b = normalize(G);
  if (!a || !b) return std::nullopt;

  const int lags = lmax - lmin + 1;
  std::vector<double> c(size_t(lags), 0.0);
  for (int k = 0; k < lags; ++k) {
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += (*a)[size_t(j)] * (*b)[size_t(j + k)];
    c[size_t(k)] = sum / double(n);
  }
  int p = 0;
  for (int k = 1; k < lags; ++k)
    if (c[size_t(k)] > c[size_t(p)]) p = k;
  double L = (lmin + p) * kStep;
  if (p > 0 && p < lags - 1) {
    const double d = c[size_t(p - 1)] - 2 * c[size_t(p)] + c[size_t(p + 1)];
    // Fits a parabola through the peak and its neighbours: 0.6, 0.9, 0.8 moves it 0.25 of a step,
    // or 1.25 ms, later.
    if (std::fabs(d) > 1e-9) L += 0.5 * (c[size_t(p - 1)] - c[size_t(p + 1)]) / d * kStep;
  }
  double far = 0;
  bool anyFar = false;
  for (int k = 0; k < lags; ++k) {
    // Lags within 80 ms of the peak count as part of it; the best score beyond them sets the
    // margin. Without any, far stays 0.
    if (std::abs(k - p) < 17) continue;
    if (!anyFar || c[size_t(k)] > far) far = c[size_t(k)];
    anyFar = true;
  }
  return Estimate{L * 1000, c[size_t(p)], c[size_t(p)] - far};
}

// Negative offsets become 0, and 620 becomes 500.
double delayForOffset(double ms) { return std::clamp(double(roundAway(ms / 10)) * 10, 0.0, 500.0); }

}  // namespace pellavo::AVSync
