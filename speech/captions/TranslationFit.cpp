#include "speech/captions/TranslationFit.h"

#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperWords.h"

#include <QRegularExpression>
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
  // The source said back word for word is no translation.
  if (from.size() == to.size() && std::equal(from.begin(), from.end(), to.begin(), [](const QString& a, const QString& b) {
        return normalizedWord(a) == normalizedWord(b);
      }))
    return {};
  return kept;
}

}  // namespace pellavo
