#include "speech/whisper/WhisperWords.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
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
      // Sign-offs whisper-small and -base wrote over music after a sentence.
      words("bir sonraki videoda görüşmek üzere"),
      words("bir sonraki videoda görüşmek dileğiyle"),
      words("bir sonraki videoda görüşürüz"),
      words("videoyu izlediğiniz için teşekkürler"),
      words("kanalıma abone olmayı unutmayın"),
      words("kanalıma abone olun"),
      words("zil simgesine basın"),
      words("see you in the next video"),
      words("thank you so much for watching"),
      words("thank you very much for watching"),
  };
  return phrases;
}

// Short sign-offs that speech says too ("see you", "thank you", "you"):
// invented only where nothing else was said around them. Over music
// whisper-tiny writes "Thank you." window after window, whisper-small "You".
const std::vector<QStringList>& loneSignOffs() {
  static const std::vector<QStringList> phrases = {{QString::fromUtf8("görüşürüz")},
                                                   {QStringLiteral("thank"), QStringLiteral("you")},
                                                   {QStringLiteral("you")}};
  return phrases;
}

// Seconds around a short sign-off in which another word makes it speech.
constexpr double kLoneSignOffReach = 2.0;

// The first words of an English credit line ("subtitles by …").
const QStringList& creditOpeners() {
  static const QStringList words = {QStringLiteral("subtitles"), QStringLiteral("subtitled"),
                                    QStringLiteral("captions"), QStringLiteral("captioned"),
                                    QStringLiteral("transcription"), QStringLiteral("transcribed")};
  return words;
}

// A web address as a word: a scheme, "www." or a name ending in a common
// top-level domain ("ornek.com.tr", "site.org/"). Recognisers write a
// broadcaster's or a subtitle service's address over sound they cannot read.
bool isWebAddress(const QString& text) {
  static const QRegularExpression address(
      QStringLiteral(R"re(^[("'«]*(?:(?:https?://|www\.)\S+|[\p{L}\d-]+(?:\.[\p{L}\d-]+)*)re"
                     R"re(\.(?:com|net|org|tv|info|edu|gov)(?:\.[a-z]{2})?(?:/\S*)?)[)"'».,;:!?]*$)re"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return address.match(text).hasMatch();
}

// A note of the sound instead of words: "[Müzik]", "(music)", "...müzik...",
// "♪". The bare word said in a sentence is speech.
bool isSoundNote(const QString& text, const QString& norm) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  static const QString notes = QStringLiteral("♪♫♬");
  bool onlyNotes = true;
  for (const QChar c : t) onlyNotes = onlyNotes && (notes.contains(c) || !c.isLetterOrNumber());
  if (onlyNotes && std::any_of(t.begin(), t.end(), [&](QChar c) { return notes.contains(c); })) return true;
  static const QStringList sounds = {QString::fromUtf8("müzik"), QStringLiteral("music")};
  if (!sounds.contains(norm)) return false;
  static const QString openers = QStringLiteral("[(*.♪…");
  return openers.contains(t.front());
}

bool endsSentence(const QString& text) {
  const QString t = text.trimmed();
  return t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char('!')) || t.endsWith(QLatin1Char('?')) ||
         t.endsWith(QChar(0x2026));
}

// The longest sentence an audio-description credit is taken for; a longer
// one that mentions a description is someone speaking about one.
constexpr size_t kLongestCredit = 12;

// A piece without a blank this near the word before it is part of it.
constexpr double kGluedGap = 1.0;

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
    if (creditOpeners().contains(norms[i]) && i + 1 < n && norms[i + 1] == QStringLiteral("by"))
      for (size_t k = i; k <= i + 4 && k < n; ++k) drop.insert(k);
    if (isWebAddress(texts[i].trimmed()) || isSoundNote(texts[i], norms[i])) drop.insert(i);
  }
  // An audio-description credit ("Bu dizinin betimlemesi … yapıyor."): the
  // whole short sentence that names the description goes.
  for (size_t from = 0; from < n;) {
    size_t to = from;
    while (to + 1 < n && !endsSentence(texts[to])) ++to;
    if (to - from + 1 <= kLongestCredit)
      for (size_t k = from; k <= to; ++k)
        if (norms[k].startsWith(QString::fromUtf8("betimleme")) || norms[k].startsWith(QString::fromUtf8("sesbetimleme"))) {
          for (size_t d = from; d <= to; ++d) drop.insert(d);
          break;
        }
    from = to + 1;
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
  // Last, once the other inventions are gone: a short sign-off that no
  // word left standing is said near, other than such sign-offs.
  std::vector<std::pair<size_t, size_t>> signOffs;  // [from, to) of each occurrence
  std::vector<bool> inSignOff(n, false);
  for (const QStringList& phrase : loneSignOffs()) {
    const size_t length = size_t(phrase.size());
    for (size_t s = 0; s + length <= n; ++s) {
      bool match = true;
      for (size_t k = 0; k < length && match; ++k) match = !drop.count(s + k) && norms[s + k] == phrase.at(qsizetype(k));
      if (!match) continue;
      signOffs.emplace_back(s, s + length);
      for (size_t k = s; k < s + length; ++k) inSignOff[k] = true;
    }
  }
  std::set<size_t> lone;
  for (const auto& [from, to] : signOffs) {
    const double start = words[from].start, end = words[to - 1].end;
    bool near = false;
    for (size_t k = 0; k < n && !near; ++k)
      near = !inSignOff[k] && !drop.count(k) && !norms[k].isEmpty() && words[k].end >= start - kLoneSignOffReach &&
             words[k].start <= end + kLoneSignOffReach;
    for (const SilenceCut::Span& r : reference) {
      if (near) break;
      const double mid = (r.start + r.end) / 2;
      near = r.text && !r.text->isEmpty() && mid >= start && mid <= end;
    }
    if (!near)
      for (size_t k = from; k < to; ++k) lone.insert(k);
  }
  drop.insert(lone.begin(), lone.end());
  return drop;
}

std::vector<SilenceCut::Span> withoutInventedPieces(const std::vector<SilenceCut::Span>& raw) {
  // The pieces joined into words, each word remembering its pieces, so
  // that a credit's initials and an address read whole: besides what
  // joinPieces joins, a piece the decoder wrote without a blank before it
  // goes on the word before it ("www" ".ornek" ".com").
  std::vector<SilenceCut::Span> joined;
  std::vector<std::vector<size_t>> pieces;
  for (size_t i = 0; i < raw.size(); ++i) {
    const QString t = raw[i].text.value_or(QString()).trimmed();
    if (t.isEmpty()) continue;
    static const QString marks = QStringLiteral(".,!?…:;");
    bool punctuation = true;
    for (const QChar c : t) punctuation = punctuation && marks.contains(c);
    const bool apostrophe = t.startsWith(QLatin1Char('\'')) || t.startsWith(QChar(0x2019));
    const QString& rawText = *raw[i].text;
    const bool glued = !rawText.isEmpty() && !rawText.front().isSpace() && !joined.empty() &&
                       raw[i].start - joined.back().end < kGluedGap;
    if (!joined.empty() && (apostrophe || punctuation || glued)) {
      joined.back().text = joined.back().text.value_or(QString()) + t;
      joined.back().end = std::max(joined.back().end, raw[i].end);
      pieces.back().push_back(i);
    } else {
      joined.push_back({raw[i].start, raw[i].end, t, {}, {}});
      pieces.push_back({i});
    }
  }
  const std::set<size_t> invented = hallucinatedWords(joined, {}, false);
  if (invented.empty()) return raw;
  std::set<size_t> drop;
  for (size_t w : invented) drop.insert(pieces[w].begin(), pieces[w].end());
  std::vector<SilenceCut::Span> kept;
  kept.reserve(raw.size() - drop.size());
  for (size_t i = 0; i < raw.size(); ++i)
    if (!drop.count(i)) kept.push_back(raw[i]);
  return kept;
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
