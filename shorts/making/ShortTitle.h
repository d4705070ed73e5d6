#pragma once
// The opening title a short shows over its first seconds. It stands for the
// short as a title does; the captions already show what is said, so a line
// that only repeats the spoken words (misheard ones included) is no title.

#include "shorts/finder/ShortFinder.h"
#include "speech/silencecut/SilenceCut.h"

#include <QString>

#include <vector>

namespace pellavo::shorts {

// Whether `line` repeats what is said: any one of its words, case and
// punctuation aside, is a word of `text` or of one of the word lists.
bool repeatsSpokenWords(const QString& line, const QString& text,
                        const std::vector<std::vector<SilenceCut::Span>>& spoken);

// The first of the candidate's hook line, title, post text and keywords
// (three at most, joined by " · ") that does not repeat what is said in
// the candidate; empty when every one does. `spoken` holds the words the
// short's stretch has, as heard and as corrected.
QString shortOpeningTitle(const ShortFinder::Candidate& candidate,
                     const std::vector<std::vector<SilenceCut::Span>>& spoken);

}  // namespace pellavo::shorts
