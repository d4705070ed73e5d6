// Word edges moved onto the quiet stretches the vowel layer found, so cuts and
// captions start and end where the sound does, not where the recogniser guessed.

#include "speech/silencecut/SilenceCut.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

namespace {

using Span = SilenceCut::Span;

// The gaps within 2 s of t: from the first whose end is at least t - 2 up to
// the first that starts at t + 2 or later. Gap ends rise with their starts.
template <class F>
void aroundTime(const std::vector<Span>& gaps, double t, F&& visit) {
  auto first = std::lower_bound(gaps.begin(), gaps.end(), t - 2, [](const Span& g, double x) { return g.end < x; });
  for (auto it = first; it != gaps.end() && it->start < t + 2; ++it) visit(*it);
}

}  // namespace

std::vector<Span> SilenceCut::alignWords(const std::vector<Span>& words, const std::vector<Span>& quiet,
                                         const std::vector<Span>& vowels) {
  std::vector<Span> gaps;
  for (const Span& q : quiet)
    if (q.end - q.start >= 0.15) gaps.push_back(q);
  if (gaps.empty()) return words;
  sortByStart(gaps);
  std::vector<Span> out = words;
  sortByStart(out);

  for (size_t i = 0; i < out.size(); ++i) {
    double s = out[i].start;
    double e = out[i].end;
    const double prevStart = i > 0 ? out[i - 1].start : -1;
    const double nextEnd = i + 1 < out.size() ? out[i + 1].end : std::numeric_limits<double>::infinity();

    const Span* best = nullptr;
    aroundTime(gaps, s, [&](const Span& g) {
      if (g.end < s - 0.5 || g.end > s + 0.3) return;
      if (!best || std::fabs(g.end - s) < std::fabs(best->end - s)) best = &g;
    });
    if (best && best->start >= prevStart && best->end < e - 0.05 &&
        std::none_of(vowels.begin(), vowels.end(),
                     [&](const Span& v) { return v.end > best->end - 0.02 && v.start < s + 0.15; }))
      s = best->end;

    best = nullptr;
    aroundTime(gaps, e, [&](const Span& g) {
      if (g.start < e - 0.3 || g.start > e + 0.5) return;
      if (!best || std::fabs(g.start - e) < std::fabs(best->start - e)) best = &g;
    });
    if (best && best->end <= nextEnd && best->start > s + 0.05 &&
        std::none_of(vowels.begin(), vowels.end(),
                     [&](const Span& v) { return v.start < best->start + 0.02 && v.end > e - 0.15; }))
      e = best->start;
    out[i].start = s;
    out[i].end = e;
  }
  for (size_t i = 1; i < out.size(); ++i)
    if (out[i - 1].end > out[i].start) out[i - 1].end = std::max(out[i].start, out[i - 1].start + 0.03);
  return out;
}

}  // namespace pellavo
