#include "speech/silencecut/SilenceCut.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr float kSteadyLimit = 3.2f;
constexpr int kSteadySteps = 3;
constexpr int kLoudSteps = 40;
constexpr int kSoftSteps = 20;
constexpr double kIslandTolerance = 0.15;

// The sample index of a time, truncated; out-of-range times are held to the
// grid so no conversion overflows.
int64_t sampleOf(double seconds, double rate) {
  const double s = seconds * rate;
  if (!(s > 0)) return 0;
  if (s >= 9.0e18) return static_cast<int64_t>(9.0e18);
  return static_cast<int64_t>(s);
}

}  // namespace

SilenceCut::Span SilenceCut::widenVowelSpan(const Span& span, int64_t hop, int64_t frameCount,
                                            const std::vector<double>& levels, double rate, double T,
                                            const std::vector<float>& change) {
  // The vowel detection never passes a span outside these expectations; anything
  // else comes back on the grid of the span itself, unwidened, rather than
  // reading past the measurements.
  const int64_t n = std::min({frameCount, static_cast<int64_t>(levels.size()), static_cast<int64_t>(change.size())});
  const int64_t g0 = hop > 0 && rate > 0 ? sampleOf(span.start, rate) / hop : 0;
  const int64_t m = hop > 0 && rate > 0 ? sampleOf(span.end, rate) / hop : 0;
  if (hop <= 0 || !(rate > 0) || n <= 0 || g0 >= n) return Span{span.start, span.end, {}, {}, {}};
  const int64_t g = g0;
  const int64_t h = std::min(m, n);

  // Reference level: the middle (upper middle) level of the span's own frames.
  std::vector<double> own(levels.begin() + g, levels.begin() + std::max(g + 1, h));
  std::sort(own.begin(), own.end());
  const int64_t middle = std::clamp<int64_t>((h - g) / 2, 0, static_cast<int64_t>(own.size()) - 1);
  const double R = own[static_cast<size_t>(middle)];
  const auto& L = levels;
  auto loudOK = [&](double x, double low) { return x > T + 3 && x <= R + 1 && x <= low + 3.5; };
  auto softOK = [&](double x) { return T < x && x <= T + 6; };

  // Start edge.
  int64_t startFrame = 0;
  {
    int64_t s = g;
    for (int i = 0; i < kSteadySteps && s > 0 && L[s - 1] > T && change[s - 1] < kSteadyLimit; ++i) --s;
    const int64_t s1 = s;
    int64_t p = s1;
    double low = L[s1];
    for (int i = 0; i < kLoudSteps && p > 0 && loudOK(L[p - 1], low); ++i) {
      --p;
      low = std::min(low, L[p]);
    }
    if (p == 0) {
      startFrame = 0;
    } else if (L[p - 1] > T + 3) {
      startFrame = s1;  // still loud where the walk stopped: not the sound's edge
    } else {
      int64_t q = p;
      for (int i = 0; i < kSoftSteps && q > 0 && softOK(L[q - 1]); ++i) --q;
      if (q == 0) startFrame = 0;
      else if (L[q - 1] <= T) startFrame = q;
      else startFrame = p;
    }
  }

  // End edge; the edge is the first frame after the span, so frame n is never read.
  int64_t endFrame = n;
  {
    int64_t e = std::max<int64_t>(h, 0);
    for (int i = 0; i < kSteadySteps && e < n && L[e] > T && change[e] < kSteadyLimit; ++i) ++e;
    const int64_t e1 = e;
    int64_t p = e1;
    double low = e1 > 0 ? L[e1 - 1] : L[0];
    for (int i = 0; i < kLoudSteps && p < n && loudOK(L[p], low); ++i) {
      low = std::min(low, L[p]);
      ++p;
    }
    if (p == n) {
      endFrame = n;
    } else if (L[p] > T + 3) {
      endFrame = e1;
    } else {
      int64_t q = p;
      for (int i = 0; i < kSoftSteps && q < n && softOK(L[q]); ++i) ++q;
      if (q == n) endFrame = n;
      else if (L[q] <= T) endFrame = q;
      else endFrame = p;
    }
  }

  return Span{static_cast<double>(startFrame * hop) / rate, static_cast<double>(endFrame * hop) / rate, {}, {}, {}};
}

std::optional<int64_t> SilenceCut::islandIndex(const std::vector<Span>& islands, double time) {
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(islands.size()) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    if (time > islands[mid].end) lo = mid + 1;
    else if (islands[mid].start > time) hi = mid - 1;
    else return mid;
  }
  const int64_t count = static_cast<int64_t>(islands.size());
  std::optional<int64_t> winner;
  auto distance = [&](int64_t i) { return std::abs((islands[i].start + islands[i].end) * 0.5 - time); };
  if (lo - 1 >= 0 && lo - 1 < count) winner = lo - 1;
  if (lo < count && (!winner || distance(lo) < distance(*winner))) winner = lo;
  if (!winner) return std::nullopt;
  const Span& w = islands[*winner];
  if (w.start - kIslandTolerance <= time && time <= w.end + kIslandTolerance) return winner;
  return std::nullopt;
}

}  // namespace pellavo
