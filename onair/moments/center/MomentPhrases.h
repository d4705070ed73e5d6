#pragma once
// Voice phrases: how a moment's phrase and what the speech recogniser heard
// are brought to one form (Turkish casing, punctuation gone, single blanks),
// and when a phrase counts as newly spoken. A phrase matches at the start of
// a word and may run on into a suffix ("rezalet" in "rezaletti"), never from
// inside a word; one already heard in the previous window does not fire again
// while the recogniser keeps extending the same sentence.

#include <QString>
#include <QStringList>

#include <functional>

namespace pellavo {

QString normalizePhrase(const QString& text);
// The normalised pieces between ",", ";" and line breaks, empty ones dropped.
QStringList phraseAlternatives(const QString& phrase);
// " " and the last max(L + 2, 5) normalised words of the text.
QString voiceWindow(const QString& text, int longestPhraseWords);
bool phraseHeard(const QStringList& alternatives, const QString& window, const QString& previousWindow);

// Ten fixed checks of the rules above, one "[anlab]" line each and a summary
// line. `normalize` stands in for normalizePhrase (tests give a faulty one).
void momentPhraseSelfCheck(const std::function<QString(const QString&)>& normalize = normalizePhrase);

}  // namespace pellavo
