/*
 * Brings typed phrases and recognised speech to the same form, then compares them as plain
 * substrings. MomentCenter::heard splits each moment's phrase with phraseAlternatives, cuts the
 * recogniser's text to its last words with voiceWindow and hands both to phraseHeard with the
 * window of the call before. No window is kept here, so the caller has to store the earlier one.
 */
#include "onair/moments/center/MomentPhrases.h"

#include "support/LogLine.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace pellavo {

// Composing comes first so that a letter typed with a separate combining mark equals its
// single-character form. Turkish casing then keeps dotted and dotless i apart. Characters other
// than letters, digits and marks turn into blanks rather than vanish, so "a,b" gives two words,
// not "ab".
QString normalizePhrase(const QString& text) {
  static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
  const QString lower = turkish.toLower(text.normalized(QString::NormalizationForm_C));
  QString spaced;
  spaced.reserve(lower.size());
  for (qsizetype i = 0; i < lower.size(); ++i) {
    const QChar c = lower.at(i);
    // A surrogate pair is one scalar: keep both halves when it is a letter.
    if (c.isHighSurrogate() && i + 1 < lower.size()) {
      const char32_t code = QChar::surrogateToUcs4(c, lower.at(i + 1));
      if (QChar::isLetterOrNumber(code) || QChar::isMark(code)) spaced += lower.mid(i, 2);
      else spaced += QLatin1Char(' ');
      ++i;
      continue;
    }
    spaced += c.isLetterOrNumber() || c.isMark() ? c : QLatin1Char(' ');
  }
  return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QStringList phraseAlternatives(const QString& phrase) {
  QStringList out;
  static const QRegularExpression separators(QStringLiteral("[,;\\r\\n\\x{2028}\\x{2029}]"));
  // The split has to precede normalisation, which would turn the separators into blanks and fuse
  // the pieces into one phrase.
  for (const QString& piece : phrase.split(separators, Qt::SkipEmptyParts)) {
    const QString n = normalizePhrase(piece);
    // An empty alternative would become the needle " ", with which the window begins, and so match
    // whatever was said.
    if (!n.isEmpty()) out << n;
  }
  return out;
}

namespace {

QString lastWords(const QString& normalized, int count) {
  QStringList words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.size() > count) words = words.mid(words.size() - count);
  // The leading blank gives the first word the same boundary as the others, so phraseHeard can
  // find a phrase there too.
  return QLatin1Char(' ') + words.join(QLatin1Char(' '));
}

}  // namespace

QString voiceWindow(const QString& text, int longestPhraseWords) {
  // The two spare words keep a phrase matchable when the recogniser adds up to two words after it
  // in one step: a six-word phrase gets a window of 8.
  return lastWords(normalizePhrase(text), std::max(longestPhraseWords + 2, 5));
}

bool phraseHeard(const QStringList& alternatives, const QString& window, const QString& previousWindow) {
  for (const QString& a : alternatives) {
    const QString needle = QLatin1Char(' ') + a;
    // An alternative still standing in the previous window is passed over, but a different one can
    // match in the same call.
    if (window.contains(needle) && !previousWindow.contains(needle)) return true;
  }
  return false;
}

void momentPhraseSelfCheck(const std::function<QString(const QString&)>& normalize) {
  const auto tail = [&](const QString& text) { return lastWords(normalize(text), 5); };
  const auto alternatives = [&](const QString& phrase) {
    QStringList out;
    static const QRegularExpression separators(QStringLiteral("[,;\\r\\n]"));
    // Split again here because phraseAlternatives calls normalizePhrase itself and would bypass
    // the given function.
    for (const QString& piece : phrase.split(separators, Qt::SkipEmptyParts))
      if (const QString n = normalize(piece); !n.isEmpty()) out << n;
    return out;
  };
  const QString longText = normalize(QStringLiteral("şimdi sayıyorum bir iki üç dört beş altı tamam"));
  const struct {
    const char* label;
    bool pass;
  } checks[] = {
      {"noktalama ve büyük harf", normalize(QStringLiteral("  Yok ARTIK!,")) == QStringLiteral("yok artık")},
      {"Türkçe büyük İ ve I", normalize(QStringLiteral("İNANILMAZ")) == QStringLiteral("inanılmaz")},
      {"virgülle birden çok söz",
       alternatives(QStringLiteral("Helal olsun, BRAVO;  ")) == QStringList{"helal olsun", "bravo"}},
      {"boş alan: söz yok", alternatives(QStringLiteral(" , ")).isEmpty()},
      {"söz geçti", phraseHeard({"yok artık"}, tail(QStringLiteral("ya yok artık bu ne")), tail(QStringLiteral("ya")))},
      {"kelime ortasında sayılmaz", !phraseHeard({"bum"}, tail(QStringLiteral("yeni albüm çıktı tabumuz")), {})},
      {"ek almış söz sayılır", phraseHeard({"rezalet"}, tail(QStringLiteral("bu tam bir rezaletti")), {})},
      {"aynı söz iki kez çalmaz",
       !phraseHeard({"bum"}, tail(QStringLiteral("bum dedim sana")), tail(QStringLiteral("bum dedim")))},
      {"seçeneklerden biri yeter",
       phraseHeard({"helal olsun", "bravo"}, tail(QStringLiteral("vay be bravo")), tail(QStringLiteral("vay be")))},
      {"uzun söz pencereye sığar", phraseHeard({"bir iki üç dört beş altı"}, lastWords(longText, 8), {})},
  };
  int failed = 0;
  for (const auto& check : checks) {
    if (!check.pass) ++failed;
    logLine(QStringLiteral("[anlab] ") + (check.pass ? QStringLiteral("tamam") : QStringLiteral("HATA")) +
            QStringLiteral(" · ") + QString::fromUtf8(check.label));
  }
  logLine(QStringLiteral("[anlab] ") +
          (failed == 0 ? QStringLiteral("hepsi tamam") : QString::number(failed) + QStringLiteral(" HATA")));
}

}  // namespace pellavo
