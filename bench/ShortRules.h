#pragma once
// The finder's rules, checked on a bench's own candidates: each short as long
// as the length setting allows (its start 0.1 s before its first sentence and
// its end 0.25 s after its last one count too), no two sharing a second, at
// most one per started 150 s, and the whole list printed start by start, so
// that a run shows what the finder chose as well as how fast.

#include "shorts/finder/ShortFinder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Prints one line per candidate and one line per broken rule; false when a rule broke.
inline bool checkShortRules(const char* what, const std::vector<pellavo::shorts::ShortFinder::Candidate>& found,
                            pellavo::shorts::ShortFinder::Length length, double duration) {
  using pellavo::shorts::ShortFinder;
  const auto [shortest, longest] = ShortFinder::lengthRange(length);
  constexpr double kPads = 0.1 + 0.25;
  bool ok = true;
  std::vector<std::pair<double, double>> spans;
  std::printf("%s: %zu candidates of %.0f–%.0f s in %.0f s\n", what, found.size(), shortest, longest, duration);
  for (const ShortFinder::Candidate& c : found) {
    const double seconds = c.end - c.start;
    std::printf("  start %7.1f s  length %5.1f s  score %2d\n", c.start, seconds, c.score);
    if (seconds < shortest || seconds > longest + kPads) {
      std::printf("  KALDI: %.1f s is outside %.0f–%.0f s\n", seconds, shortest, longest);
      ok = false;
    }
    spans.emplace_back(c.start, c.end);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) {
      std::printf("  KALDI: the shorts at %.1f s and %.1f s overlap\n", spans[i - 1].first, spans[i].first);
      ok = false;
    }
  if (found.size() > size_t(ShortFinder::wantedCount(duration))) {
    std::printf("  KALDI: %zu shorts where %d are wanted\n", found.size(), ShortFinder::wantedCount(duration));
    ok = false;
  }
  return ok;
}
