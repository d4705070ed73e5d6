#include "speech/whisper/WhisperWords.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <set>

namespace pellavo {

QString normalizedWord(const QString& text) {
  static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
  const QString lower = turkish.toLower(text);
  QString out;
  out.reserve(lower.size());
  for (qsizetype i = 0; i < lower.size(); ++i) {
    const QChar c = lower.at(i);
    if (c.isHighSurrogate() && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
      const char32_t code = QChar::surrogateToUcs4(c, lower.at(i + 1));
      if (QChar::isLetterOrNumber(code)) out.append(c).append(lower.at(i + 1));
      ++i;
      continue;
    }
    if (c.isLetterOrNumber()) out.append(c);
  }
  return out;
}

namespace {

// Stock lines of video sign-offs that recognisers write over silence and
// noise: thanks for watching, and the calls to subscribe, like and press the
// bell, in Turkish and English. A line is listed whole beside the shorter one
// it holds, so that none of its words is left behind.
const std::vector<QStringList>& hallucinationPhrases() {
  auto words = [](const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
  static const std::vector<QStringList> phrases = {
      words("izlediğiniz için teşekkürler"),
      words("izlediğiniz için teşekkür ederim"),
      words("izlediğiniz için teşekkür ederiz"),
      words("abone olmayı unutmayın"),
      words("thanks for watching"),
      words("thank you for watching"),
      words("videoyu beğenmeyi ve abone olmayı unutmayın"),
      words("beğenmeyi ve abone olmayı unutmayın"),
      words("abone olmayı ve beğenmeyi unutmayın"),
      words("videoyu beğenmeyi unutmayın"),
      words("beğenmeyi unutmayın"),
      words("zil simgesine basmayı unutmayın"),
      words("zil simgesine tıklamayı unutmayın"),
      words("bildirimleri açmayı unutmayın"),
      words("zil simgesine"),
      words("like and subscribe"),
      words("dont forget to subscribe"),
      words("please subscribe"),
      words("subscribe to my channel"),
      words("subscribe to the channel"),
      words("press the bell icon"),
      words("hit the bell icon"),
      words("click the bell icon"),
      words("bell icon"),
  };
  return phrases;
}

bool isDotOrColon(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(':'); }

// An initial of a credit line ("A.", "B.C", "AB." no; "A.B." yes) or a run of dots and colons.
bool isCreditWord(const QString& text) {
  if (text.isEmpty()) return false;
  int letters = 0;
  bool allUpper = true;
  bool onlyDotsBesideLetters = true;
  for (const QChar c : text) {
    if (c.isLetter()) {
      ++letters;
      if (!c.isUpper()) allUpper = false;
    } else if (!isDotOrColon(c)) {
      onlyDotsBesideLetters = false;
    }
  }
  if (!onlyDotsBesideLetters) return false;
  if (letters == 0) return true;
  if (!allUpper) return false;
  return letters == 1 || (letters == 2 && text.contains(QLatin1Char('.')));
}

}  // namespace

std::set<size_t> hallucinatedWords(const std::vector<SilenceCut::Span>& words, const std::vector<SilenceCut::Span>& reference,
                                   bool keepLoneCredit) {
  const size_t n = words.size();
  std::vector<QString> texts(n);
  std::vector<QString> norms(n);
  for (size_t i = 0; i < n; ++i) {
    texts[i] = words[i].text.value_or(QString());
    norms[i] = normalizedWord(texts[i]);
  }
  std::set<size_t> drop;
  for (size_t i = 0; i < n; ++i) {
    if (norms[i] == QStringLiteral("altyazı") || norms[i] == QStringLiteral("altyazılar")) {
      std::vector<size_t> credit;
      for (size_t k = i + 1; k <= i + 3 && k < n; ++k)
        if (isCreditWord(texts[k])) credit.push_back(k);
      if (!credit.empty()) {
        drop.insert(i);
        drop.insert(credit.begin(), credit.end());
      } else if (texts[i].endsWith(QLatin1Char(':')) && !keepLoneCredit) {
        drop.insert(i);
      }
    }
    if (norms[i].contains(QStringLiteral("amaraorg")) || norms[i] == QStringLiteral("amara")) drop.insert(i);
    if (norms[i] == QStringLiteral("subtitles") && i + 1 < n && norms[i + 1] == QStringLiteral("by"))
      for (size_t k = i; k <= i + 4 && k < n; ++k) drop.insert(k);
  }
  for (const QStringList& phrase : hallucinationPhrases()) {
    const size_t length = static_cast<size_t>(phrase.size());
    for (size_t s = 0; s + length <= n; ++s) {
      bool match = true;
      for (size_t k = 0; k < length && match; ++k) match = norms[s + k] == phrase.at(static_cast<qsizetype>(k));
      if (!match) continue;
      const double from = words[s].start;
      const double to = words[s + length - 1].end;
      bool heard = false;
      for (const SilenceCut::Span& r : reference) {
        if (!r.text || r.text->isEmpty()) continue;
        const double mid = (r.start + r.end) / 2;
        if (mid >= from && mid <= to) {
          heard = true;
          break;
        }
      }
      if (!heard)
        for (size_t k = 0; k < length; ++k) drop.insert(s + k);
    }
  }
  return drop;
}

std::vector<SilenceCut::Span> dropHallucinations(const std::vector<SilenceCut::Span>& words,
                                                 const std::vector<SilenceCut::Span>& reference, bool keepLoneCredit) {
  const size_t n = words.size();
  const std::set<size_t> drop = hallucinatedWords(words, reference, keepLoneCredit);
  std::vector<SilenceCut::Span> kept;
  kept.reserve(n - drop.size());
  for (size_t i = 0; i < n; ++i)
    if (!drop.count(i)) kept.push_back(words[i]);
  return kept;
}

QString withoutInventedPhrases(const QString& text) {
  const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  std::vector<SilenceCut::Span> words;
  words.reserve(size_t(parts.size()));
  // Each word a time of its own, so that no reference is needed and none is near.
  for (qsizetype k = 0; k < parts.size(); ++k) words.push_back({double(k), double(k) + 0.5, parts[k], {}, {}});
  const std::set<size_t> drop = hallucinatedWords(words, {}, false);
  if (drop.empty()) return text;
  QStringList kept;
  for (qsizetype k = 0; k < parts.size(); ++k)
    if (!drop.count(size_t(k))) kept << parts[k];
  return kept.join(QLatin1Char(' '));
}

}  // namespace pellavo
