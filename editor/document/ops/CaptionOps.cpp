/*
 * Works on one flat list of timed words; caption lines are not stored but grouped afresh by
 * captionPhrases on each move or resize. Those two find the line by its first word, limit the
 * change against the neighbouring lines, write the new times in place and then seal the line.
 * Retyping and replacing leave their input alone and return a new list.
 */
#include "editor/document/ops/CaptionOps.h"

#include "editor/model/CaptionPhrases.h"
#include "editor/model/ShortInfo.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// The glue mark has to go when the break is set, or the word would carry both marks at once.
void startsLine(SilenceCut::Span& w) {
  w.brk = true;
  w.glue.reset();
}

// The line starting at `first` and its index among the lines.
std::optional<size_t> lineOf(const std::vector<std::vector<size_t>>& lines, size_t first) {
  // Only the first word of a line matches. An index from the middle of a line finds nothing, and
  // the callers then change nothing.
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
  // The next line gets its own break because changed gaps could otherwise lead the grouping to
  // join it to this one.
  if (i + 1 < blocks.size() && !blocks[i + 1].empty()) startsLine(words.at(blocks[i + 1].front()));
}

bool moveCaptionWords(std::vector<SilenceCut::Span>& words, size_t first, double delta) {
  const auto lines = captionPhrases(words);
  const auto i = lineOf(lines, first);
  if (!i) return false;
  const SilenceCut::Span& f = words[lines[*i].front()];
  const SilenceCut::Span& l = words[lines[*i].back()];
  if (delta < 0 && *i > 0) {
    // With the previous line ending at 2.0 and this one starting at 2.5, a delta of -1 becomes
    // 2.02 - 2.5 = -0.48. If the gap is already under 0.02 s the limit turns positive, and the
    // move is refused rather than reversed.
    delta = std::max(delta, words[lines[*i - 1].back()].end + 0.02 - f.start);
    if (delta >= 0) return false;
  } else if (delta > 0 && *i + 1 < lines.size()) {
    delta = std::min(delta, words[lines[*i + 1].front()].start - 0.02 - l.end);
    if (delta < 0) return false;
  }
  // Written as a negated comparison so that a NaN delta is refused as well as a tiny one.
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
    // The neighbour matters only when the line grows to the left. The outer minimum with `d` stops
    // the edge from jumping inward when the gap is already under 0.02 s.
    if (*i > 0 && d > s2) s2 = std::min(std::max(s2, words[lines[*i - 1].back()].end + 0.02), d);
  } else {
    e2 = std::max(t, d + 0.2);
    if (e < e2 && *i + 1 < lines.size()) e2 = std::max(e, std::min(words[lines[*i + 1].front()].start - 0.02, e2));
  }
  // `d < e` also protects the division below from a line without length.
  if (!((std::abs(s2 - d) > 0.001 || std::abs(e2 - e) > 0.001) && d < e)) return false;
  // Words keep their proportions inside the line. For a line from 10 to 12 whose end goes to 13, k
  // is 1.5 and a word starting at 11 starts at 11.5.
  const double k = (e2 - s2) / (e - d);
  for (size_t w : lines[*i]) {
    words[w].start = (words[w].start - d) * k + s2;
    words[w].end = (words[w].end - d) * k + s2;
  }
  sealCaptionBlock(words, lines, *i);
  return true;
}

std::optional<std::vector<SilenceCut::Span>> retypeCaptionWords(const std::vector<SilenceCut::Span>& words,
                                                                const std::vector<int64_t>& indices, const QString& text) {
  // Only the first and last index count; everything between them is taken as part of the range.
  if (words.empty() || indices.empty()) return std::nullopt;
  const int64_t first = indices.front(), last = indices.back();
  if (first < 0 || last < first || size_t(last) >= words.size()) return std::nullopt;
  const QStringList pieces = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QStringList current;
  for (int64_t i = first; i <= last; ++i)
    if (const auto& t = words[size_t(i)].text; t && !t->isEmpty()) current << *t;
  if (pieces == current) return std::nullopt;
  const size_t count = size_t(last - first + 1);
  std::vector<SilenceCut::Span> fresh;
  if (size_t(pieces.size()) == count) {
    for (size_t n = 0; n < count; ++n) {
      SilenceCut::Span w = words[size_t(first) + n];
      w.text = pieces[qsizetype(n)];
      fresh.push_back(std::move(w));
    }
  } else if (!pieces.isEmpty()) {
    const double start = words[size_t(first)].start, end = words[size_t(last)].end;
    double letters = 0;
    // Each piece counts at least one letter. If "one three" replaces three words lasting from 4 to
    // 6, the shares are 3/8 and 5/8, so the first word ends at 4.75.
    for (const QString& p : pieces) letters += std::max<double>(1, p.size());
    double at = start;
    for (const QString& p : pieces) {
      SilenceCut::Span w;
      w.start = at;
      w.end = at + (end - start) * std::max<double>(1, p.size()) / letters;
      w.text = p;
      at = w.end;
      fresh.push_back(std::move(w));
    }
    // Adding up the shares can miss the end by a rounding error, so the last word gets it exactly.
    fresh.back().end = end;
  }
  for (size_t n = 0; n < fresh.size(); ++n) {
    if (n == 0) startsLine(fresh[n]);
    else {
      fresh[n].brk.reset();
      fresh[n].glue = true;
    }
  }
  std::vector<SilenceCut::Span> out(words.begin(), words.begin() + first);
  out.insert(out.end(), fresh.begin(), fresh.end());
  const size_t after = out.size();
  out.insert(out.end(), words.begin() + last + 1, words.end());
  if (!fresh.empty() && after < out.size()) startsLine(out[after]);
  return out;
}

std::pair<std::vector<SilenceCut::Span>, int64_t> replaceCaptionWords(const std::vector<SilenceCut::Span>& words,
                                                                       const QString& find, const QString& replacement) {
  const QString wrong = find.trimmed(), right = replacement.trimmed();
  if (wrong.isEmpty() || words.empty()) return {words, 0};
  std::vector<SilenceCut::Span> out = ShortAI::applyFixes({{wrong, right}}, words);
  const auto sameTexts = [&] {
    if (out.size() != words.size()) return false;
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i].text.value_or(QString()) != words[i].text.value_or(QString())) return false;
    return true;
  };
  if (sameTexts()) return {words, 0};
  int64_t changed = 0;
  for (size_t i = 0; i < std::min(out.size(), words.size()); ++i)
    changed += out[i].text.value_or(QString()) != words[i].text.value_or(QString());
  // Texts are compared by position, so a removed last word leaves the common part equal and counts
  // 0. It is raised to 1 because 0 tells the caller that nothing changed.
  return {std::move(out), std::max<int64_t>(changed, 1)};
}

}  // namespace pellavo
