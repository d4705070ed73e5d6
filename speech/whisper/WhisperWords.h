#pragma once
// Clean-up of recognised word lists: the normalised form of a word that every
// comparison of words uses, and the removal of the words that speech
// recognisers invent over silence (subtitle credits, a subtitle service's name,
// stock sign-off phrases).

#include "speech/silencecut/SilenceCut.h"

#include <QString>

#include <vector>

namespace pellavo {

// Lower-cased by the Turkish rules ("I" → "ı", "İ" → "i"), only letters and digits kept.
QString normalizedWord(const QString& text);

// `words` without the spans found to be invented, in input order, every kept
// span unchanged. A sign-off phrase stays when a `reference` word with text has
// its midpoint inside the phrase's time; a credit word that ends in ":" and has
// no initials after it is kept when `keepLoneCredit` is set.
std::vector<SilenceCut::Span> dropHallucinations(const std::vector<SilenceCut::Span>& words,
                                                 const std::vector<SilenceCut::Span>& reference, bool keepLoneCredit);

}  // namespace pellavo
