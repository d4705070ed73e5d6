#include "editor/document/ops/CaptionOps.h"

#include "editor/model/CaptionPhrases.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

void startsLine(SilenceCut::Span& w) {
  w.brk = true;
  w.glue.reset();
}

// The line starting at `first` and its index among the lines.
std::optional<size_t> lineOf(const std::vector<std::vector<size_t>>& lines, size_t first) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].front() == first) return i;
  return std::nullopt;
}

}  // namespace

void sealCaptionBlock(std::vector<SilenceCut::Span>& words, const std::vector<std::vector<size_t>>& blocks, size_t i) {
  const std::vector<size_t>& block = blocks.at(i);
  for (size_t n = 0; n < block.size(); ++n) {
    SilenceCut::Span& w = words.at(block[n]);
    if (n == 0) startsLine(w);
    else {
      w.brk.reset();
      w.glue = true;
    }
  }
  if (i + 1 < blocks.size() && !blocks[i + 1].empty()) startsLine(words.at(blocks[i + 1].front()));
}

bool moveCaptionWords(std::vector<SilenceCut::Span>& words, size_t first, double delta) {
  const auto lines = captionPhrases(words);
  const auto i = lineOf(lines, first);
  if (!i) return false;
  const SilenceCut::Span& f = words[lines[*i].front()];
  const SilenceCut::Span& l = words[lines[*i].back()];
  if (delta < 0 && *i > 0) {
    delta = std::max(delta, words[lines[*i - 1].back()].end + 0.02 - f.start);
    if (delta >= 0) return false;
  } else if (delta > 0 && *i + 1 < lines.size()) {
    delta = std::min(delta, words[lines[*i + 1].front()].start - 0.02 - l.end);
    if (delta < 0) return false;
  }
  if (!(std::abs(delta) > 0.001)) return false;
  for (size_t w : lines[*i]) {
    words[w].start += delta;
    words[w].end += delta;
  }
  sealCaptionBlock(words, lines, *i);
  return true;
}

bool resizeCaptionWords(std::vector<SilenceCut::Span>& words, size_t first, bool leading, double t) {
  const auto lines = captionPhrases(words);
  const auto i = lineOf(lines, first);
  if (!i) return false;
  const double d = words[lines[*i].front()].start;
  const double e = words[lines[*i].back()].end;
  double s2 = d, e2 = e;
  if (leading) {
    s2 = std::min(e - 0.2, t);
    if (*i > 0 && d > s2) s2 = std::min(std::max(s2, words[lines[*i - 1].back()].end + 0.02), d);
  } else {
    e2 = std::max(t, d + 0.2);
    if (e < e2 && *i + 1 < lines.size()) e2 = std::max(e, std::min(words[lines[*i + 1].front()].start - 0.02, e2));
  }
  if (!((std::abs(s2 - d) > 0.001 || std::abs(e2 - e) > 0.001) && d < e)) return false;
  const double k = (e2 - s2) / (e - d);
  for (size_t w : lines[*i]) {
    words[w].start = (words[w].start - d) * k + s2;
    words[w].end = (words[w].end - d) * k + s2;
  }
  sealCaptionBlock(words, lines, *i);
  return true;
}

}  // namespace pellavo
