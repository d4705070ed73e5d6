#pragma once
// Clean-up of recognised word lists: the normalised form of a word that every
// comparison of words uses, and the removal of the words that speech
// recognisers invent over silence and music (subtitle and audio-description
// credits, web addresses, notes of music, stock sign-off phrases). Every path that shows or
// stores recognised words removes them through hallucinatedWords.

#include "speech/silencecut/SilenceCut.h"

#include <QString>

#include <set>
#include <vector>

namespace pellavo {

// Lower-cased by the Turkish rules ("I" → "ı", "İ" → "i"), only letters and digits kept.
QString normalizedWord(const QString& text);

// `words` without the spans found to be invented, in input order, every kept
// span unchanged. A sign-off phrase stays when a `reference` word with text has
// its midpoint inside the phrase's time; a credit word that ends in ":" and has
// no initials after it is kept when `keepLoneCredit` is set. A short
// sign-off that speech says too ("Görüşürüz", "Thank you") goes only where
// no other word is said within two seconds of it and no reference word lies
// inside it.
std::vector<SilenceCut::Span> dropHallucinations(const std::vector<SilenceCut::Span>& words,
                                                 const std::vector<SilenceCut::Span>& reference, bool keepLoneCredit);

// The indices of `words` that dropHallucinations leaves out.
std::set<size_t> hallucinatedWords(const std::vector<SilenceCut::Span>& words,
                                   const std::vector<SilenceCut::Span>& reference, bool keepLoneCredit);

// Raw word pieces as a decoder gives them (a blank before each new word)
// without those of the words found to be invented, with nothing to say they
// were heard; kept pieces are unchanged and in order.
std::vector<SilenceCut::Span> withoutInventedPieces(const std::vector<SilenceCut::Span>& raw);

// A line of text (a caption, a translation) without the credits and stock
// phrases that recognisers invent; with nothing to say they were heard, every
// one goes. Words are split at blanks and kept as they were.
QString withoutInventedPhrases(const QString& text);

// Raw word pieces trimmed and joined: an apostrophe piece joins the word
// before it, a punctuation piece is appended to it; sorted by start.
std::vector<SilenceCut::Span> joinPieces(const std::vector<SilenceCut::Span>& raw);

// Whether a range is mostly over the speech regions (at least half of
// max(b − a, 0.05 s) covered); never with no regions.
bool overSpeech(double a, double b, const std::vector<SilenceCut::Span>& speech);

// The Whisper words laid on the reference words' timings: matched words keep
// the reference times and take Whisper's text; the words between matches are
// placed by the gap rule. Without a reference, the Whisper words over speech.
std::vector<SilenceCut::Span> whisperAlignWords(const std::vector<SilenceCut::Span>& reference,
                                                const std::vector<SilenceCut::Span>& whisper,
                                                const std::vector<SilenceCut::Span>& speech);

// The gap's words shared over the reference gap's time: one to one when the
// counts agree, else in proportion to each word's normalised length.
std::vector<SilenceCut::Span> spreadWords(const std::vector<SilenceCut::Span>& inside,
                                          const std::vector<SilenceCut::Span>& gapRef);

// The words of a Whisper transcript JSON ("segments" → "words" → "word",
// "start", "end"), in document order; unusable parts give nothing.
std::vector<SilenceCut::Span> wordsFromJSON(const QByteArray& data);

// A shortest edit script of `b` from `a`: which indices of `a` are removed
// and which of `b` inserted.
struct WordDifference {
  std::vector<bool> removed;   // per index of a
  std::vector<bool> inserted;  // per index of b
};
WordDifference wordDifference(const std::vector<QString>& a, const std::vector<QString>& b);

}  // namespace pellavo
