// The cut planner: which stretches of a recording go, from a stored analysis
// and a preset, so a new preset re-plans without analysing again.

#include "speech/silencecut/SilenceCut.h"

#include <algorithm>

namespace pellavo {

namespace {

using Span = SilenceCut::Span;

// Cuts [a, b] except where a guard lies, keeping no sliver shorter than is worth a cut.
void cutAround(double a, double b, const std::vector<Span>& guards, std::vector<Span>& cuts) {
  double cur = a;
  for (const Span& g : guards) {
    if (!(g.end > cur && g.start < b)) continue;
    if (g.start - cur >= 0.1) cuts.push_back(Span{cur, g.start, {}, {}, {}});
    cur = std::max(cur, g.end);
  }
  if (b - cur >= 0.05) cuts.push_back(Span{cur, b, {}, {}, {}});
}

}  // namespace

std::vector<Span> SilenceCut::pauseCuts(const Analysis& analysis, Preset preset, const std::vector<Span>& kept) {
  const PresetValues p = values(preset);
  std::vector<Span> guards;
  for (const Span& s : analysis.sounds) guards.push_back(Span{s.start - p.lead, s.end + p.tail, {}, {}, {}});
  guards.insert(guards.end(), kept.begin(), kept.end());
  sortByStart(guards);

  std::vector<Span> cuts;
  double prevEnd = 0;
  bool first = true;
  for (const Span& s : analysis.speech) {
    if (s.start - prevEnd >= p.minPause) cutAround(first ? prevEnd : prevEnd + p.tail, s.start - p.lead, guards, cuts);
    prevEnd = s.end;
    first = false;
  }
  if (analysis.duration - prevEnd >= p.minPause)
    cutAround(first ? prevEnd : prevEnd + p.tail, analysis.duration, guards, cuts);
  return cuts;
}

std::vector<Span> SilenceCut::subtract(const std::vector<Span>& spans, const std::vector<Span>& holes) {
  std::vector<Span> out;
  for (const Span& s : spans) {
    std::vector<Span> pieces{s};
    for (const Span& h : holes) {
      std::vector<Span> next;
      for (const Span& piece : pieces) {
        if (!(h.end > piece.start && piece.end > h.start)) {
          next.push_back(piece);
          continue;
        }
        if (h.start - piece.start > 0.08) next.push_back(Span{piece.start, h.start, {}, {}, {}});
        if (piece.end - h.end > 0.08) next.push_back(Span{h.end, piece.end, {}, {}, {}});
      }
      pieces = std::move(next);
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
  }
  return out;
}

}  // namespace pellavo
