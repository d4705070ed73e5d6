#pragma once
// Turkish case endings after a name ("Pellavo'nun", "Twitch'e", "Kitap'ta"):
// the ending follows the name as it is spoken, by vowel harmony on its last
// vowel, a buffer "n"/"y" after a final vowel and "d" hardened to "t" after a
// voiceless consonant. A proper name keeps its spelling and takes an apostrophe.

#include <QString>

#include <optional>

namespace pellavo {

enum class TurkishCase { genitive, accusative, dative, locative, ablative, instrumental };

// `name` with the apostrophe and the ending of `c`: ("Pellavo", genitive) → "Pellavo'nun".
QString withTurkishCase(const QString& name, TurkishCase c);

// For a text that writes an ending after an inserted name ("%@'da", "%@'nın",
// "%@'daki"): the ending `written` (after the apostrophe) rewritten for `name`,
// what follows the case ending ("ki") kept. None when `written` does not begin
// with a case ending or nothing in `name` can be spoken (the text then stays as written).
std::optional<QString> turkishEndingFor(const QString& name, const QString& written);

}  // namespace pellavo
