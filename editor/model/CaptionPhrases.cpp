/*
 * Packs words into lines greedily in one pass: a word joins the open line or closes it first. The
 * output holds indices into the input, not copies of the words.
 */
#include "editor/model/CaptionPhrases.h"

namespace pellavo {

std::vector<std::vector<size_t>> captionPhrases(const std::vector<SilenceCut::Span>& words) {
  std::vector<std::vector<size_t>> lines;
  std::vector<size_t> line;
  qsizetype chars = 0;
  // The explicit clear matters because a moved-from vector has no guaranteed content.
  const auto close = [&] {
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    chars = 0;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const SilenceCut::Span& w = words[i];
    if (!w.text || w.text->isEmpty()) continue;
    const qsizetype size = w.text->size();
    if (!line.empty()) {
      bool next = w.brk.value_or(false);
      if (!next && !w.glue.value_or(false)) {
        const SilenceCut::Span& last = words[line.back()];
        const SilenceCut::Span& first = words[line.front()];
        // With 12 characters on the line, a 5-letter word fits (12+1+5=18) but a 6-letter one
        // reaches 19 and wraps.
        next = w.start - last.end > 0.25 || line.size() >= 3 || chars + 1 + size >= 19 ||
               (line.size() == 2 && w.end - first.start > 1.2);
      }
      if (next) close();
    }
    chars += line.empty() ? size : 1 + size;
    line.push_back(i);
  }
  close();
  return lines;
}

}  // namespace pellavo
