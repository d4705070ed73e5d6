/*
 * Turns viewer text into something fit to show: it drops unusable characters, trims and shortens
 * the rest, then compares a normalized copy with the blocked words. The copy serves only the
 * comparison; what is returned is the shortened text itself, "•••" or "?".
 */
#include "kits/interactions/CleanText.h"

#include "kits/interactions/ViewerEvent.h"

#include <QStringList>

namespace pellavo::interaction {

namespace {

// Profanity and slurs in Turkish and English. Words of three letters or
// fewer match whole tokens only, so ordinary words that start with them pass.
const QStringList& blockedWords() {
  static const QStringList words = {
      QStringLiteral("amk"),     QStringLiteral("aq"),     QStringLiteral("oç"),      QStringLiteral("piç"),
      QStringLiteral("sik"),     QStringLiteral("göt"),    QStringLiteral("siktir"),  QStringLiteral("yarrak"),
      QStringLiteral("orospu"),  QStringLiteral("pezevenk"), QStringLiteral("gavat"), QStringLiteral("ibne"),
      QStringLiteral("kahpe"),   QStringLiteral("amcık"),  QStringLiteral("yavşak"),  QStringLiteral("fuck"),
      QStringLiteral("shit"),    QStringLiteral("bitch"),  QStringLiteral("cunt"),    QStringLiteral("dick"),
      QStringLiteral("fag"),     QStringLiteral("whore"),  QStringLiteral("slut"),    QStringLiteral("nigger"),
  };
  return words;
}

}  // namespace

QString cleanText(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A valid surrogate pair is read as one code point, so an emoji is kept or dropped as a whole.
    // A lone half keeps its own value and is dropped below.
    const char32_t c = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                           ? QChar::surrogateToUcs4(text[i], text[i + 1])
                           : char32_t(text[i].unicode());
    const int units = c > 0xFFFF ? 2 : 1;
    const QChar::Category cat = QChar::category(c);
    // Drops lone surrogates and Unicode noncharacters; the mask catches the last two code points
    // of each plane.
    const bool illegal = (c >= 0xD800 && c <= 0xDFFF) || (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF);
    if (cat != QChar::Other_Control && !illegal) kept += text.mid(i, units);
    i += units - 1;
  }
  QString t = kept.trimmed();
  // 24 characters stay as they are; from 25 on, 23 are kept and the ellipsis is the 24th.
  if (graphemeCount(t) >= 25) t = graphemeLeft(t, 23) + QStringLiteral("…");
  QString norm = turkishLower(t);
  // Undoes digits and signs used as letters: "4q" becomes "aq" and is caught.
  const std::pair<char16_t, char16_t> swaps[] = {{u'0', u'o'}, {u'1', u'i'}, {u'3', u'e'},
                                                {u'4', u'a'}, {u'$', u's'}, {u'@', u'a'}};
  for (const auto& [from, to] : swaps) norm.replace(QChar(from), QChar(to));
  QStringList tokens;
  QString run;
  for (QChar c : norm) {
    if (c.isLetter() || c.category() == QChar::Mark_NonSpacing) {
      run += c;
    } else if (!run.isEmpty()) {
      tokens << run;
      run.clear();
    }
  }
  if (!run.isEmpty()) tokens << run;
  for (const QString& word : blockedWords()) {
    // "aqua" passes because its token is not exactly "aq"; longer words also match inside others.
    const bool hit = word.size() > 3 ? norm.contains(word) : tokens.contains(word);
    if (hit) return QStringLiteral("•••");
  }
  return t.isEmpty() ? QStringLiteral("?") : t;
}

}  // namespace pellavo::interaction
