#pragma once
// Caption lines moved and stretched by changing their words' times; after
// such a change the line is sealed with break and glue marks so the grouping
// keeps it whole and starts the next line where it started before.

#include "speech/silencecut/SilenceCut.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

// Marks block `i` of `blocks` (word indices) to stay one line, and the next one to start on its own.
void sealCaptionBlock(std::vector<SilenceCut::Span>& words, const std::vector<std::vector<size_t>>& blocks, size_t i);
// Moves the line whose first word is `first` by `delta` source seconds, keeping 0.02 s from its
// neighbours; false when nothing moves.
bool moveCaptionWords(std::vector<SilenceCut::Span>& words, size_t first, double delta);
// Moves the leading (or trailing) edge of the line to source time `t`: at least 0.2 s long and
// 0.02 s from its neighbours; false when nothing changes.
bool resizeCaptionWords(std::vector<SilenceCut::Span>& words, size_t first, bool leading, double t);
// The words from the first to the last of `indices` retyped as `text`: as many words keep their
// times, another count shares the line's time by letters, none removes them. The line is sealed
// so that it stays one line. None when the words already read so or the indices are not there.
std::optional<std::vector<SilenceCut::Span>> retypeCaptionWords(const std::vector<SilenceCut::Span>& words,
                                                                const std::vector<int64_t>& indices, const QString& text);
// Every run of words that reads `find` (Turkish case, letters and digits only) becomes the words of
// `replacement`; with the number of places whose text changed (0: nothing found, nothing to store).
std::pair<std::vector<SilenceCut::Span>, int64_t> replaceCaptionWords(const std::vector<SilenceCut::Span>& words,
                                                                       const QString& find, const QString& replacement);

}  // namespace pellavo
