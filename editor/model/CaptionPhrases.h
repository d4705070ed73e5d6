#pragma once
// Caption words grouped into the short lines that are drawn on the picture
// and shown on the timeline: at most three words and 18 characters, a new
// line after a pause, unless the words are marked to break or to stay glued.

#include "speech/silencecut/SilenceCut.h"

#include <vector>

namespace pellavo {

// Each line is a non-empty list of word indices in ascending order; words
// without text belong to no line.
std::vector<std::vector<size_t>> captionPhrases(const std::vector<SilenceCut::Span>& words);

}  // namespace pellavo
