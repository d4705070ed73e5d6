// The heuristic finder: sentence points from the signals and the speech
// rate, windows of the wanted length that start where a stranger can start
// listening, the best windows that do not overlap.

#include "shorts/finder/ShortFinder.h"
#include "shorts/finder/ShortSignals.h"

#include "speech/whisper/WhisperWords.h"
#include "support/Localized.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

namespace {

using Sentence = ShortFinder::Sentence;
using Candidate = ShortFinder::Candidate;

// Words that lean on what was said before, in Turkish and English. They are compared with the
// output of normalizedWord, so new entries must be written in that form.
const QStringList& connectors() {
  static const QStringList words{QStringLiteral("ve"),    QStringLiteral("ama"), QStringLiteral("yani"),
                                 QStringLiteral("çünkü"), QStringLiteral("işte"), QStringLiteral("and"),
                                 QStringLiteral("so"),    QStringLiteral("but"), QStringLiteral("because")};
  return words;
}

// Punctuation stays on the words, so callers that compare them pass each through normalizedWord
// first.
QStringList wordsOf(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

bool startsOnConnector(const Sentence& s) {
  const QStringList words = wordsOf(s.text);
  return !words.isEmpty() && connectors().contains(normalizedWord(words.first()));
}

// A sentence cut at a pause or at the length limit usually lacks such a mark and then earns the
// payoff bonus only through reactionNear.
bool endsOnMark(const Sentence& s) {
  const QString t = s.text.trimmed();
  return t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char('!')) || t.endsWith(QLatin1Char('?')) ||
         t.endsWith(QChar(0x2026));
}

// Words under three characters are dropped, as they would match almost anywhere. A query made only
// of such words ends up empty and matches nothing.
QStringList queryWords(const QString& query) {
  QStringList out;
  for (const QString& w : wordsOf(query))
    if (const QString n = normalizedWord(w); n.size() >= 3) out << n;
  return out;
}

bool matchesQuery(const Sentence& s, const QStringList& query) {
  if (query.isEmpty()) return false;
  for (const QString& w : wordsOf(s.text))
    if (query.contains(normalizedWord(w))) return true;
  return false;
}

// maxChars of 0 means no length limit. The text is cut between words, and the first word that does
// not fit ends the line even if a shorter one follows.
QString firstWords(const QString& text, int count, int maxChars) {
  QStringList kept;
  int chars = 0;
  for (const QString& w : wordsOf(text)) {
    if (kept.size() == count) break;
    // Counts the joining space too: with a limit of 9, "one three five" gives "one three", which
    // is 3 + 1 + 5 characters.
    const int added = static_cast<int>(w.size()) + (kept.isEmpty() ? 0 : 1);
    if (maxChars > 0 && chars + added > maxChars) break;
    kept << w;
    chars += added;
  }
  // A single overlong first word still gives a line, cut to the limit.
  if (kept.isEmpty() && maxChars > 0) return text.trimmed().left(maxChars);
  return kept.join(QLatin1Char(' '));
}

// Counts by normalised form, so spellings that normalise alike share one count, and words under
// four characters are left out.
QStringList commonestWords(const QString& text, int count) {
  QHash<QString, int> seen;
  QHash<QString, int> first;
  QHash<QString, QString> shown;
  int position = 0;
  for (const QString& w : wordsOf(text)) {
    const QString n = normalizedWord(w);
    if (n.size() < 4) continue;
    if (!seen.contains(n)) {
      first[n] = position++;
      // As first written, without the punctuation around it.
      QString bare = w;
      while (!bare.isEmpty() && !bare.front().isLetterOrNumber()) bare.remove(0, 1);
      while (!bare.isEmpty() && !bare.back().isLetterOrNumber()) bare.chop(1);
      shown[n] = bare;
    }
    ++seen[n];
  }
  QStringList keys = seen.keys();
  // The hash hands out its keys in no fixed order. First position breaks ties and is unique per
  // word, so the same text gives the same keywords each time.
  std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
    if (seen[a] != seen[b]) return seen[a] > seen[b];
    return first[a] < first[b];
  });
  QStringList out;
  for (qsizetype i = 0; i < keys.size() && i < count; ++i) out << shown[keys[i]];
  return out;
}

// from and to are sentence indices, both included.
struct Window {
  size_t from = 0, to = 0;
  double score = 0;
};

}  // namespace

std::pair<std::vector<Candidate>, bool> ShortFinder::findOnDevice(const Input& input, Length length,
                                                                  const QString& query, const QString& language,
                                                                  const Progress& progress) {
  (void)language;  // for the on-device judge, when one exists
  if (progress) progress(localized("Konuşma ve ses puanlanıyor"));
  const std::vector<Sentence> list = sentences(input.words);
  if (list.empty()) return {{}, false};
  // Read by sentence index from here on, so it must hold one entry per sentence, in the same
  // order.
  const std::vector<SentenceEvidence> evidence = ShortSignals::collect(list, input);
  const QStringList asked = queryWords(query);
  const size_t n = list.size();

  std::vector<double> points(n, 0);
  std::vector<bool> queried(n, false);
  for (size_t i = 0; i < n; ++i) {
    const SentenceEvidence& e = evidence[i];
    double p = 0;
    if (e.moment) p += 3;
    // Both kinds of clip together count once, but they add to a moment: a sentence with a moment
    // and a clip starts at 6.
    if (e.creatorClip || e.chatClip) p += 3;
    if (e.support) p += 2;
    if (e.chatBurst) p += 2;
    if (e.reaction) p += 2;
    queried[i] = matchesQuery(list[i], asked);
    if (queried[i]) p += 2;
    if (e.loud) p += 1;
    // The floor keeps very short sentences from looking like rapid speech: one word in 0.1 s earns
    // 0.5 * 1 / 0.5 = 1 instead of 5. The sums below must use the same floor, or points and time
    // would not match.
    const double seconds = std::max(0.5, list[i].end - list[i].start);
    p += 0.5 * list[i].words / seconds;
    points[i] = p;
  }
  // A window earns what its sentences score above the recording's own
  // average for their time, and a quarter more: every sentence scores
  // something, so summing bare points would make the longest window allowed
  // the best (a 66-second take one "moment" of 57 seconds); a window grows
  // only over sentences that stand out.
  double spoken = 0, earned = 0;
  for (size_t i = 0; i < n; ++i) {
    spoken += std::max(0.5, list[i].end - list[i].start);
    earned += points[i];
  }
  // Two sentences of 5 s with 1 and 6 points give 1.25 * 7 / 10 = 0.875 per second. Less 4.375
  // each, they count -3.375 and 1.625, so only the second is worth adding to a window.
  const double rate = spoken > 0 ? 1.25 * earned / spoken : 0;
  // Running totals, so the sum for sentences i to j is prefix[j + 1] - prefix[i] without another
  // loop.
  std::vector<double> prefix(n + 1, 0);
  for (size_t i = 0; i < n; ++i)
    prefix[i + 1] = prefix[i] + points[i] - rate * std::max(0.5, list[i].end - list[i].start);

  const auto [minLength, maxLength] = lengthRange(length);
  // Looks at the closing sentence and the two after it, because laughter or chat tends to follow
  // the line that caused it.
  const auto reactionNear = [&](size_t last) {
    for (size_t k = last; k < n && k <= last + 2; ++k)
      if (evidence[k].reaction || evidence[k].chatBurst) return true;
    return false;
  };
  std::vector<Window> windows;
  for (size_t i = 0; i < n; ++i) {
    // Such a sentence cannot open a window, but one that started earlier may still run through it.
    if (list[i].cont || startsOnConnector(list[i])) continue;
    const QString& opening = list[i].text;
    // A question or a digit in the first sentence. It is the same for each end tried from this
    // start, so it affects the ranking between starts and not which end is picked.
    const bool hook = opening.contains(QLatin1Char('?')) ||
                      std::any_of(opening.begin(), opening.end(), [](QChar c) { return c.isDigit(); });
    std::optional<Window> best;
    for (size_t j = i; j < n; ++j) {
      const double seconds = list[j].end - list[i].start;
      // Too long ends the search, as further sentences only add time; too short just moves on to
      // the next one.
      if (seconds > maxLength) break;
      if (seconds < minLength) continue;
      const bool payoff = endsOnMark(list[j]) || reactionNear(j);
      const double score = prefix[j + 1] - prefix[i] + (hook ? 2 : 0) + (payoff ? 1 : 0);
      // Strictly greater, so among equal scores the shortest window stays.
      if (!best || score > best->score) best = Window{i, j, score};
    }
    if (best) windows.push_back(*best);
  }
  // Stable, so windows with equal scores keep their time order and the earlier one is chosen
  // first.
  std::stable_sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) { return a.score > b.score; });

  const size_t wanted = static_cast<size_t>(wantedCount(input.duration));
  std::vector<Window> chosen;
  for (const Window& w : windows) {
    if (chosen.size() == wanted) break;
    // Sharing a single sentence is an overlap: 2 to 5 clashes with 5 to 8 but not with 6 to 8.
    // Better windows come first, so the weaker one gives way.
    const bool overlaps = std::any_of(chosen.begin(), chosen.end(),
                                      [&](const Window& c) { return w.from <= c.to && c.from <= w.to; });
    if (!overlaps) chosen.push_back(w);
  }
  if (chosen.empty()) return {{}, false};

  double low = chosen.front().score, high = chosen.front().score;
  for (const Window& w : chosen) {
    low = std::min(low, w.score);
    high = std::max(high, w.score);
  }
  std::vector<Candidate> out;
  for (const Window& w : chosen) {
    Candidate c;
    c.id = QUuid::createUuid();
    // A little room around the words, never into the next or the previous
    // sentence: a word of it would open or close the short mid-sentence.
    c.start = std::max(0.0, list[w.from].start - 0.1);
    // If the previous sentence ends at 10.0 and this one starts at 10.05, the lead-in would reach
    // 9.95 and is held at 10.0.
    if (w.from > 0) c.start = std::max(c.start, list[w.from - 1].end);
    c.end = list[w.to].end + 0.25;
    if (w.to + 1 < n) c.end = std::min(c.end, list[w.to + 1].start);
    // A duration of 0 is taken as unknown and sets no limit.
    if (input.duration > 0) c.end = std::min(c.end, input.duration);
    QStringList texts;
    QStringList flags;
    for (size_t k = w.from; k <= w.to; ++k) {
      texts << list[k].text;
      const SentenceEvidence& e = evidence[k];
      if (e.moment && !flags.contains(QStringLiteral("moment"))) flags << QStringLiteral("moment");
      if (e.support && !flags.contains(QStringLiteral("support"))) flags << QStringLiteral("support");
      if (e.chatBurst && !flags.contains(QStringLiteral("chat"))) flags << QStringLiteral("chat");
      if (e.loud && !flags.contains(QStringLiteral("loud"))) flags << QStringLiteral("loud");
      if (queried[k] && !flags.contains(QStringLiteral("query"))) flags << QStringLiteral("query");
    }
    c.text = texts.join(QLatin1Char(' '));
    c.flags = flags;
    // Scores are relative to this run: window scores of 2, 4 and 6 become 20, 60 and 99. A single
    // window, or several with equal scores, gets 99, which also avoids dividing by zero.
    c.score = high > low ? static_cast<int>(std::lround(20 + 79 * (w.score - low) / (high - low))) : 99;
    c.signal = c.score / 100.0;
    c.title = firstWords(c.text, 10, 0);
    c.hookLine = firstWords(list[w.from].text, 6, 36);
    // signalSummary reads c.flags, so the flags must be set before this.
    c.why = c.signalSummary().join(QStringLiteral(" · "));
    c.keywords = commonestWords(c.text, 4);
    out.push_back(std::move(c));
  }
  return {out, false};
}

}  // namespace pellavo::shorts
