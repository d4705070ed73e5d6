#include "speech/captions/TranslationFit.h"

#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperWords.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace pellavo {

namespace {

// Words that hold a letter or a digit; a lone mark is none.
QStringList wordsOf(const QString& text) {
  QStringList out;
  for (const QString& piece : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    if (!normalizedWord(piece).isEmpty()) out << piece;
  return out;
}

qsizetype lettersOf(const QStringList& words) {
  qsizetype n = 0;
  for (const QString& w : words) n += normalizedWord(w).size();
  return n;
}

// Between two languages a line's words grow or shrink by half or so; three
// times as many and a few more is a translator that went on by itself, a
// quarter of a long line is one that stopped.
constexpr qsizetype kMostWordsPerWord = 3;
constexpr qsizetype kMostExtraWords = 3;
constexpr qsizetype kMostLettersPerLetter = 4;
constexpr qsizetype kMostExtraLetters = 24;
constexpr qsizetype kLongLine = 8;
constexpr int kLoop = 4;

// A word as compared here: normalised, with the dotless i of Turkish
// lower-casing ("It" gives "ıt") taken for an i, so English compares alike.
QString plainWord(const QString& word) { return normalizedWord(word).replace(QChar(0x131), QLatin1Char('i')); }

// The small words of the languages captions are spoken and shown in, and
// the sounds a speaker makes without saying anything: a line of only these
// says nothing a translation could carry.
bool smallWord(const QString& plain) {
  static const QSet<QString> words = [] {
    QSet<QString> out;
    const char* const lists[] = {
        // English
        "a an the and or but so if of to in on at by for from with as is are was were be been am do does did "
        "i im ill ive id me my we us our you your he him his she her it its they them their this that these those "
        "not no yes yeah oh okay ok hey hi hello well um uh hmm ah wow what who how why when where "
        "will would can could shall should just very too also all s t ll re ve d m",
        // Turkish
        "ve ile ama fakat de da ki mi mu bu şu o ben sen biz siz onlar beni seni bana sana çok daha en "
        "gibi için ne kim nasıl neden niye evet hayır tamam peki hadi haydi hey ah oh eee ee ıı ı aa mm hm hı hıı hmm şey yani "
        "işte var yok olan",
        // The other targets' articles and pronouns
        "der die das und ist ich du er sie es le la les et est je tu il elle el los las y es yo lo il la e"};
    for (const char* list : lists)
      for (const QString& w : QString::fromUtf8(list).split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.insert(plainWord(w));
    return out;
  }();
  return words.contains(plain);
}

int contentWords(const QStringList& words) {
  int n = 0;
  for (const QString& w : words)
    if (const QString plain = plainWord(w); !plain.isEmpty() && !smallWord(plain)) ++n;
  return n;
}

QString wordsKey(const QString& text) {
  QStringList out;
  for (const QString& w : wordsOf(text)) out << plainWord(w);
  return out.join(QLatin1Char(' '));
}

}  // namespace

QString fittedTranslation(const QString& source, const QString& translated) {
  const QStringList from = wordsOf(source);
  if (from.isEmpty()) return {};
  const QString kept = withoutInventedPhrases(translated).simplified();
  const QStringList to = wordsOf(kept);
  if (to.isEmpty()) return {};
  if (to.size() > kMostWordsPerWord * from.size() + kMostExtraWords) return {};
  if (from.size() >= kLongLine && 4 * to.size() < from.size()) return {};
  if (lettersOf(to) > kMostLettersPerLetter * lettersOf(from) + kMostExtraLetters) return {};
  if (whisperLongestRepeat(kept) >= kLoop) return {};
  // Something said where the source said nothing, or nothing of what it said:
  // a translator hearing the sound under the words, not the words.
  if ((contentWords(from) == 0) != (contentWords(to) == 0)) return {};
  // The source said back word for word is no translation.
  if (from.size() == to.size() && std::equal(from.begin(), from.end(), to.begin(), [](const QString& a, const QString& b) {
        return normalizedWord(a) == normalizedWord(b);
      }))
    return {};
  return kept;
}

QString TranslationHistory::follow(const QString& source, const QString& shown) {
  if (shown.isEmpty()) return {};
  const QString line = wordsKey(shown), from = wordsKey(source);
  for (const auto& [earlier, earlierFrom] : lines_)
    if (earlier == line && earlierFrom != from) return {};
  lines_.emplace_back(line, from);
  if (lines_.size() > kRemembered) lines_.pop_front();
  return shown;
}

}  // namespace pellavo
