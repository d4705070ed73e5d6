// The rules a decoded window is judged by (fall back, loops, silence) and the
// warp that lays a window's tokens onto its sound's frames.
#include "speech/whisper/WhisperDecode.h"

#include "speech/whisper/WhisperWords.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace pellavo {

// Weighs one decoding attempt against the thresholds in the options, measures how often text
// repeats itself, and aligns rows to columns by least total cost. The judgements build on each
// other: silence is tested first here, so a silent attempt never asks for a fallback, and
// whisperNoSpeech combines silence, loops and fallback. Nothing is kept between calls.
bool whisperNeedsFallback(const WhisperAttempt& a, const WhisperOptions& o) {
  if (whisperSilent(a, o)) return false;
  return a.compressionRatio > o.compressionRatioThreshold || a.avgLogProb < o.logProbThreshold ||
         a.firstLogProb < o.firstTokenLogProbThreshold;
}

// A repeatLimit of zero or less turns off the repeat count; the compression ratio is still tested.
bool whisperLoops(const WhisperAttempt& a, const WhisperOptions& o) {
  return a.compressionRatio > o.compressionRatioThreshold || (o.repeatLimit > 0 && a.repeats >= o.repeatLimit);
}

int whisperLongestRepeat(const QString& text) {
  std::vector<QString> words;
  // Normalizing makes "Evet," and "evet" equal, and pieces of punctuation alone vanish, so they
  // cannot break a run.
  for (const QString& piece : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    if (QString plain = normalizedWord(piece); !plain.isEmpty()) words.push_back(std::move(plain));
  if (words.empty()) return 0;
  int longest = 1;
  // Inside one word: a piece of two to four letters said again and again
  // ("ekekekek"), which no word of speech holds four times in a row.
  for (const QString& w : words)
    for (qsizetype length = 2; length <= 4; ++length)
      for (qsizetype from = 0; from + 2 * length <= w.size(); ++from) {
        int times = 1;
        for (qsizetype next = from + length; next + length <= w.size(); next += length) {
          if (QStringView(w).mid(next, length) != QStringView(w).mid(from, length)) break;
          ++times;
        }
        longest = std::max(longest, times);
      }
  constexpr size_t kLongestPhrase = 3;
  for (size_t length = 1; length <= kLongestPhrase; ++length)
    for (size_t from = 0; from + 2 * length <= words.size(); ++from) {
      // The first saying counts as one: "thank you thank you thank you" gives 3 at length 2,
      // though only 1 at length 1.
      int times = 1;
      for (size_t next = from + length; next + length <= words.size(); next += length) {
        if (!std::equal(words.begin() + ptrdiff_t(from), words.begin() + ptrdiff_t(from + length),
                        words.begin() + ptrdiff_t(next)))
          break;
        ++times;
      }
      longest = std::max(longest, times);
    }
  return longest;
}

bool whisperSilent(const WhisperAttempt& a, const WhisperOptions& o) {
  // A positive unheardNoSpeechThreshold can only lower the bar: 0.6 and 0.3 give 0.3, while 0.6
  // and 0 leave 0.6.
  const double threshold =
      o.unheardNoSpeechThreshold > 0 ? std::min(o.noSpeechThreshold, o.unheardNoSpeechThreshold) : o.noSpeechThreshold;
  return a.noSpeechProb > threshold && a.avgLogProb < o.logProbThreshold;
}

// With audioContext at 0 a quarter of the usual threshold is enough, so 0.6 becomes 0.15.
// Otherwise the answer is no unless unheardNoSpeechThreshold is set.
bool whisperUnsureNoSpeech(const WhisperAttempt& a, const WhisperOptions& o) {
  if (!a.unsure) return false;
  if (o.audioContext == 0) return a.noSpeechProb > o.noSpeechThreshold / 4;
  return o.unheardNoSpeechThreshold > 0 && a.noSpeechProb > o.unheardNoSpeechThreshold * 0.75;
}

// The full noSpeechThreshold must be passed first, even where whisperSilent would accept a lower
// one.
bool whisperNoSpeech(const WhisperAttempt& a, const WhisperOptions& o) {
  if (a.noSpeechProb <= o.noSpeechThreshold) return false;
  return whisperSilent(a, o) || whisperLoops(a, o) || whisperNeedsFallback(a, o);
}

// Needs x to hold rows * columns costs, row by row. With finite costs the path runs from (0, 0) to
// (rows - 1, columns - 1): for 2 by 2 costs 0, 1, 1, 0 it is (0, 0), (1, 1).
std::vector<std::pair<int, int>> whisperWarp(const std::vector<float>& x, int rows, int columns) {
  std::vector<std::pair<int, int>> path;
  if (rows <= 0 || columns <= 0) return path;
  const size_t width = size_t(columns) + 1;
  // The extra row and column are infinite except the corner, so a path can start only there.
  std::vector<double> cost((size_t(rows) + 1) * width, std::numeric_limits<double>::infinity());
  std::vector<uint8_t> trace((size_t(rows) + 1) * width, 0);
  cost[0] = 0;
  for (int j = 1; j <= columns; ++j)
    for (int i = 1; i <= rows; ++i) {
      const double diagonal = cost[size_t(i - 1) * width + size_t(j - 1)];
      const double up = cost[size_t(i - 1) * width + size_t(j)];
      const double left = cost[size_t(i) * width + size_t(j - 1)];
      double best = diagonal;
      uint8_t step = 0;
      // Strict comparisons settle ties: diagonal first, then up, then left.
      if (up < best) best = up, step = 1;
      if (left < best) best = left, step = 2;
      cost[size_t(i) * width + size_t(j)] = double(x[size_t(i - 1) * size_t(columns) + size_t(j - 1)]) + best;
      trace[size_t(i) * width + size_t(j)] = step;
    }
  int i = rows, j = columns;
  while (i > 0 && j > 0) {
    path.emplace_back(i - 1, j - 1);
    const uint8_t step = trace[size_t(i) * width + size_t(j)];
    if (step == 0) --i, --j;
    else if (step == 1) --i;
    else --j;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace pellavo
