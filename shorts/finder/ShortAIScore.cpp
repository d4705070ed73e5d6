// Scores of picked shorts, the transcript lines and the video block the
// model reads, the glossary of names, and the candidate made of a pick.

#include "shorts/finder/ShortAI.h"
#include "shorts/finder/ShortSignals.h"

#include "speech/whisper/WhisperWords.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

namespace {

// Taking int64_t lets both plain ints and wider values be bounded before the narrowing cast, so
// the cast cannot overflow: 0 becomes 1 and 9 becomes 5.
int clamp15(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 1, 5)); }

QStringList splitWords(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Strips from the ends alone, so inner punctuation survives: "(Node.js)," becomes "Node.js". A
// word of pure punctuation ends up empty, which glossary() skips.
QString trimmedWord(QString w) {
  while (!w.isEmpty() && !w.front().isLetterOrNumber()) w.remove(0, 1);
  while (!w.isEmpty() && !w.back().isLetterOrNumber()) w.chop(1);
  return w;
}

// Accepts a leading capital, a digit anywhere, or mixed case: "Docker", "75rem" and "iPhone" pass,
// "video" does not.
bool nameLike(const QString& w) {
  bool upper = false, lower = false, digit = false;
  for (QChar c : w) {
    upper = upper || c.isUpper();
    lower = lower || c.isLower();
    digit = digit || c.isDigit();
  }
  // Besides dropping very short words, this return keeps front() below from being called on an
  // empty string.
  if (w.size() < 3) return false;
  return w.front().isUpper() || digit || (upper && lower);
}

}  // namespace

// Keeps order and length, which picksFromDesign() relies on when it reads hook, standalone, payoff
// and value back by index.
std::vector<int> ShortAI::clampScores(const std::vector<int>& scores) {
  std::vector<int> out;
  out.reserve(scores.size());
  for (int s : scores) out.push_back(clamp15(s));
  return out;
}

// Each rating counts from zero (rating minus 1), weighted 0.35, 0.25, 0.2 and 0.2, and the sum of
// at most 4 is scaled to 92. Ratings 4, 3, 5, 2 give 1.05 + 0.5 + 0.8 + 0.2 = 2.55, so 92 * 2.55 /
// 4 = 58.65, rounded to 59 without a bonus. All fives plus the largest evidence bonus of 7 reach
// exactly 99.
int ShortAI::score(int hook, int standalone, int payoff, int value, double bonus) {
  const double h = clamp15(hook), s = clamp15(standalone), p = clamp15(payoff), v = clamp15(value);
  const double raw = bonus + 92 * (0.35 * (h - 1) + 0.25 * (s - 1) + 0.2 * (p - 1) + 0.2 * (v - 1)) / 4;
  // A NaN or infinite bonus would make the cast to int meaningless, so it falls back to the lowest
  // score.
  if (!std::isfinite(raw)) return 1;
  return static_cast<int>(std::clamp(std::round(raw), 1.0, 99.0));
}

// Looks for the labels of the signal texts inside the parts, which are zero-based inclusive
// sentence ranges. A kind of evidence counts once however often it occurs, so three effects still
// add 3. The Turkish labels must stay in step with the wording of the signal texts, or points
// silently vanish.
int ShortAI::evidenceBonus(const QStringList& signalTexts, const std::vector<std::pair<int, int>>& parts) {
  const qsizetype n = signalTexts.size();
  QStringList inside, after;
  for (const auto& [start, end] : parts) {
    QStringList piece;
    for (qsizetype i = std::max(0, start); i <= end && i < n; ++i) piece << signalTexts[i];
    inside << piece.join(QLatin1Char(' '));
    QStringList next;
    // The two sentences after a part are gathered separately because a creator tends to ask for
    // the clip just after the moment. For part {4, 6} these are sentences 7 and 8; the other kinds
    // of evidence are not looked up there.
    for (qsizetype i = end + 1; i <= end + 2 && i < n && i >= 0; ++i) next << signalTexts[i];
    after << next.join(QLatin1Char(' '));
  }
  const QString in = inside.join(QLatin1Char(' ')), out = after.join(QLatin1Char(' '));
  int points = 0;
  if (in.contains(QLatin1String("efekt:"))) points += 3;
  if (in.contains(QStringLiteral("bağış")) || in.contains(QLatin1String("abonelik")) ||
      in.contains(QStringLiteral("Süper Sohbet")))
    points += 2;
  if (in.contains(QStringLiteral("sohbet ×"))) points += 2;
  if (in.contains(QStringLiteral("yayıncı: klip dedi")) || out.contains(QStringLiteral("yayıncı: klip dedi")) ||
      in.contains(QStringLiteral("\"klip\" denildi")))
    points += 3;
  if (in.contains(QLatin1String("ses: kahkaha")) || in.contains(QStringLiteral("ses: alkış")) ||
      in.contains(QStringLiteral("ses: tezahürat")))
    points += 2;
  // The kinds together could give 12 points; the cap keeps signals from outweighing the ratings.
  return std::min(points, 7);
}

// Fisher-Yates from the back: slot i - 1 swaps with a random slot from 0 to i - 1, itself
// included, so an element may stay put. Lists of zero or one element are left alone.
void ShortAI::shuffled(std::vector<int>& list) {
  for (size_t i = list.size(); i > 1; --i) {
    const size_t j = QRandomGenerator::system()->bounded(static_cast<quint64>(i));
    std::swap(list[i - 1], list[j]);
  }
}

QStringList ShortAI::nonEmpty(const QStringList& texts) {
  QStringList out;
  for (const QString& t : texts)
    if (!t.isEmpty()) out << t;
  return out;
}

// Wraps each word in a span with zero times so the span-based applyFixes() can be reused; the
// times are discarded. Words left without text are dropped, and runs of spaces shrink to one.
QString ShortAI::applyFixesToText(const std::vector<Fix>& fixes, const QString& line) {
  std::vector<SilenceCut::Span> words;
  for (const QString& w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    words.push_back({0, 0, w, std::nullopt, std::nullopt});
  QStringList out;
  for (const SilenceCut::Span& w : applyFixes(fixes, words))
    if (w.text && !w.text->isEmpty()) out << *w.text;
  return out.join(QLatin1Char(' '));
}

ShortAI::Transcript ShortAI::transcript(const std::vector<ShortFinder::Sentence>& sentences,
                                        const ShortFinder::Input& input) {
  Transcript t;
  const std::vector<SentenceEvidence> evidence = ShortSignals::collect(sentences, input);
  const QStringList notes = ShortSignals::visualNotes(sentences, input);
  // Ids are printed from 1 while signalTexts is indexed from 0, so picksFromDesign() has to
  // subtract 1 from the ids it gets back. Both lists gain one entry per sentence, even when the
  // signal is empty, to keep the indexes aligned.
  for (size_t i = 0; i < sentences.size(); ++i) {
    const ShortFinder::Sentence& s = sentences[i];
    const QString signal = ShortSignals::signalText(evidence[i]);
    QString line = QString::number(i + 1) + QStringLiteral(" [") + formatShortTime(s.start) + QStringLiteral("–") +
                   formatShortTime(s.end) + QStringLiteral("] ") + (s.cont ? QStringLiteral("…") : QString()) + s.text;
    if (!signal.isEmpty()) line += QLatin1Char(' ') + signal;
    if (i < static_cast<size_t>(notes.size()) && !notes[qsizetype(i)].isEmpty()) line += QLatin1Char(' ') + notes[qsizetype(i)];
    t.lines << line;
    t.signalTexts << signal;
  }
  return t;
}

QString ShortAI::videoBlock(const QString& title, const QString& language, ShortGenre genre, double duration) {
  QString block = QStringLiteral("<video>\ntitle: ") + title + QStringLiteral("\nlanguage: ") + language +
                  QStringLiteral("\nlength: ") + formatShortTime(duration) + QStringLiteral("\n");
  if (const std::optional<QString> label = promptText(genre))
    block += QStringLiteral("content type (set by the creator): ") + *label + QStringLiteral("\n");
  return block + QStringLiteral("</video>\n");
}

// Counts name-like words by normalized key but shows the first spelling met. The title is read
// before the on-screen texts, so its names win ties.
QStringList ShortAI::glossary(const QString& title, const ShortFinder::Input& input) {
  QStringList texts{title};
  if (input.visual)
    for (const VisualTrack::Reading& r : input.visual->texts) texts << r.lines;
  QHash<QString, int> count, first;
  QHash<QString, QString> shown;
  int order = 0;
  for (const QString& text : texts)
    for (const QString& raw : splitWords(text)) {
      const QString w = trimmedWord(raw);
      if (w.isEmpty() || !nameLike(w)) continue;
      const QString key = normalizedWord(w);
      if (key.isEmpty()) continue;
      if (!count.contains(key)) {
        first[key] = order++;
        shown[key] = w;
      }
      ++count[key];
    }
  QStringList keys = count.keys();
  // QHash returns keys in no fixed order, so equal counts need the first-seen number, which is
  // unique per key, to give a stable list.
  std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
    if (count[a] != count[b]) return count[a] > count[b];
    return first[a] < first[b];
  });
  QStringList out;
  for (qsizetype i = 0; i < keys.size() && i < 15; ++i) out << shown[keys[i]];
  return out;
}

// Copies the pick's texts and score, then turns its sentence indexes into times, text and flags.
// Without sentences the candidate comes back with the pick's own data alone.
ShortFinder::Candidate ShortAI::makeCandidate(const Picked& pick, const std::vector<ShortFinder::Sentence>& sentences,
                                              const ShortFinder::Input& input, const std::vector<Fix>& fixes) {
  ShortFinder::Candidate c;
  c.id = QUuid::createUuid();
  c.score = pick.score;
  c.signal = pick.score / 100.0;
  c.title = pick.title;
  c.hookLine = pick.hook;
  c.why = pick.why;
  c.kind = pick.tag;
  c.postText = pick.description;
  c.hashtags = pick.hashtags;
  c.keywords = pick.keywords;
  if (!pick.subscores.empty()) c.subscores = pick.subscores;
  if (sentences.empty()) return c;
  const int last = static_cast<int>(sentences.size()) - 1;
  // Clamping needs at least one sentence, which the return above guarantees.
  const auto at = [&](int i) -> const ShortFinder::Sentence& { return sentences[size_t(std::clamp(i, 0, last))]; };
  // A little room after the last word, never into the next sentence.
  const auto endOf = [&](int i) {
    double end = at(i).end + 0.25;
    // With an end at 12.0 and the next sentence at 12.1, the result is 12.1 instead of 12.25. A
    // duration of zero or less counts as unknown and sets no limit.
    if (i >= 0 && i < last) end = std::min(end, at(i + 1).start);
    return input.duration > 0 ? std::min(end, input.duration) : end;
  };
  c.start = at(pick.start).start;
  c.end = endOf(pick.end);
  // A pick without segments is treated as one part for text and flags, while c.segments stays
  // unset.
  std::vector<std::pair<int, int>> parts = pick.segments;
  if (parts.empty()) parts.push_back({pick.start, pick.end});
  if (!pick.segments.empty()) {
    std::vector<std::vector<double>> segments;
    for (const auto& [a, b] : pick.segments) segments.push_back({at(a).start, endOf(b)});
    c.segments = segments;
  }
  // This tests whether an index is present, so sentence 0 is a valid cold open. Its end gets no
  // extra room.
  if (pick.coldOpen) {
    c.coldStart = at(*pick.coldOpen).start;
    c.coldEnd = at(*pick.coldOpen).end;
  }
  const std::vector<SentenceEvidence> evidence = ShortSignals::collect(sentences, input);
  QStringList texts, flags;
  const auto flag = [&](bool on, const char* name) {
    if (on && !flags.contains(QLatin1String(name))) flags << QString::fromLatin1(name);
  };
  for (const auto& [a, b] : parts)
    for (int i = std::clamp(a, 0, last); i <= std::clamp(b, 0, last); ++i) {
      texts << applyFixesToText(fixes, sentences[size_t(i)].text);
      const SentenceEvidence& e = evidence[size_t(i)];
      flag(e.moment, "moment");
      flag(e.support, "support");
      flag(e.chatBurst, "chat");
      flag(e.loud, "loud");
    }
  c.text = texts.join(QLatin1Char(' '));
  if (!flags.isEmpty()) c.flags = flags;
  return c;
}

}  // namespace pellavo::shorts
