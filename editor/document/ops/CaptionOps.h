#pragma once
// Caption lines moved and stretched by changing their words' times; after
// such a change the line is sealed with break and glue marks so the grouping
// keeps it whole and starts the next line where it started before.

#include "speech/silencecut/SilenceCut.h"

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

}  // namespace pellavo
