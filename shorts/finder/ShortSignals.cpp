/*
 * Turns the timed events of a recording into evidence per transcript sentence. collect places
 * events on sentences through Assigner, gathers their texts in one list per kind and sentence,
 * then joins these lists in a fixed order and sets the flags in a last loop. Chat is moved back by
 * kChatDelay before it is placed, and its pace is judged against the recording's own median.
 * signalText renders one finished entry, while visualNotes works apart from both, from the visual
 * track. Sentences must come in order of start time, as the lookup is a binary search.
 */
#include "shorts/finder/ShortSignals.h"

#include "speech/whisper/WhisperWords.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

namespace {

using Sentence = ShortFinder::Sentence;

// The sentence an event at `t` belongs to; -1 without sentences.
class Assigner {
 public:
  explicit Assigner(const std::vector<Sentence>& s) {
    starts_.reserve(s.size());
    for (const Sentence& x : s) starts_.push_back(x.start);
  }
  // Finds the first start after t and steps one back. With starts 0, 60 and 65.5, t = 61 stops at
  // index 2 and gives 1; a time in a pause stays with the sentence before it. NaN and infinity
  // give -1, so callers test for it even when there are sentences.
  int operator()(double t) const {
    if (starts_.empty() || !std::isfinite(t)) return -1;
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), t);
    return it == starts_.begin() ? 0 : static_cast<int>(it - starts_.begin()) - 1;
  }

 private:
  std::vector<double> starts_;
};

bool isClipWord(const QString& word) {
  const QString n = normalizedWord(word);
  return n == QLatin1String("klip") || n == QLatin1String("clip");
}

// Compares whole normalized words, so a longer word that merely contains "clip" is no request.
bool mentionsClip(const QString& text) {
  for (const QString& w : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    if (isClipWord(w)) return true;
  return false;
}

// A kind not named here, such as "tip", falls through to the general word for a donation.
QString supportWord(const QString& kind) {
  if (kind == QLatin1String("superchat")) return QStringLiteral("Süper Sohbet");
  if (kind == QLatin1String("gift")) return QStringLiteral("hediye abonelik");
  if (kind == QLatin1String("subscription") || kind == QLatin1String("sub") || kind == QLatin1String("member"))
    return QStringLiteral("abonelik");
  return QStringLiteral("bağış");
}

// Exact names, case included. Other sounds still reach the items but leave the reaction flag
// alone.
bool isReactionSound(const QString& name) {
  return name == QLatin1String("kahkaha") || name == QLatin1String("gülme") || name == QLatin1String("alkış") ||
         name == QLatin1String("tezahürat");
}

// Takes a copy because it sorts. The rank is rounded down without interpolation: four values at
// 0.5 give floor(1.5) = 1, the second smallest. q must lie in 0 to 1 or the index leaves the list;
// no values give 0.
double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(std::floor(static_cast<double>(values.size() - 1) * q));
  return values[at];
}

void addOnce(QStringList& items, const QString& item) {
  if (!items.contains(item)) items << item;
}

}  // namespace

// A match anywhere in the text is enough: "hahaha" and "kkkk" count, "kkk" does not. The word
// boundaries around "lol" keep "lolipop" out. The pattern is static, so it is built once.
bool ShortSignals::isLaugh(const QString& text) {
  static const QRegularExpression laugh(
      QStringLiteral("(ha){2,}|(he){2,}|(ah){2,}|(ja){2,}|(xa){2,}|\\blo+l\\b|\\blmao\\b|\\brofl\\b|\\bxd+\\b|k{4,}|"
                     "(sj){2,}|asdf|😂|🤣|😆|😹"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return laugh.match(text).hasMatch();
}

std::vector<SentenceEvidence> ShortSignals::collect(const std::vector<Sentence>& sentences,
                                                    const ShortFinder::Input& input) {
  const size_t n = sentences.size();
  std::vector<SentenceEvidence> out(n);
  if (n == 0) return out;
  const Assigner at(sentences);

  // Effects fired, with their names where the log has them.
  std::vector<QStringList> moments(n), supports(n), sounds(n);
  for (const ShortFinder::MomentLine& m : input.momentLog)
    if (int i = at(m.t); i >= 0) addOnce(moments[size_t(i)], QStringLiteral("efekt: ") + m.name);
  // Bare times can repeat what the log already names. One within half a second of a log line is
  // the same effect: with a line at 61, a time of 61.4 is skipped and 61.6 adds the nameless text.
  for (double t : input.moments) {
    const bool logged = std::any_of(input.momentLog.begin(), input.momentLog.end(),
                                    [&](const ShortFinder::MomentLine& m) { return std::abs(m.t - t) <= 0.5; });
    if (int i = at(t); i >= 0 && !logged) addOnce(moments[size_t(i)], QStringLiteral("efekt: an"));
  }
  for (const ShortFinder::SupportLine& s : input.supportLog) {
    const int i = at(s.t);
    if (i < 0) continue;
    QString item = supportWord(s.kind) + QStringLiteral(": ") + s.author;
    if (!s.detail.trimmed().isEmpty()) item += QLatin1Char(' ') + s.detail.trimmed();
    addOnce(supports[size_t(i)], item);
    // Set apart from addOnce, which drops a repeated text.
    out[size_t(i)].support = true;
  }
  for (double t : input.supports) {
    const bool logged = std::any_of(input.supportLog.begin(), input.supportLog.end(),
                                    [&](const ShortFinder::SupportLine& s) { return std::abs(s.t - t) <= 0.5; });
    if (int i = at(t); i >= 0 && !logged) {
      addOnce(supports[size_t(i)], QStringLiteral("bağış"));
      out[size_t(i)].support = true;
    }
  }
  for (const ShortFinder::AudioEvent& e : input.audioEvents) {
    const int i = at(e.t);
    if (i < 0 || e.name.isEmpty()) continue;
    addOnce(sounds[size_t(i)], QStringLiteral("ses: ") + e.name);
    if (isReactionSound(e.name)) out[size_t(i)].reaction = true;
  }

  // Chat pace per sentence against the recording's usual pace.
  std::vector<double> span(n);
  for (size_t i = 0; i < n; ++i) {
    // A span runs to the next start, pause included, because Assigner gives events in the pause to
    // this sentence too. The floor of one second avoids a division by zero and keeps one message
    // in a 0.2 s sentence from reading as five per second.
    const double next = i + 1 < n ? sentences[i + 1].start : std::max(sentences[i].end, input.duration);
    span[i] = std::max(1.0, next - sentences[i].start);
  }
  std::vector<int> count(n, 0);
  std::vector<QSet<QString>> people(n);
  for (const ShortFinder::Chat& c : input.chats)
    if (int i = at(c.t - kChatDelay); i >= 0) {
      ++count[size_t(i)];
      people[size_t(i)].insert(c.author);
    }
  // Pointers into input.chatLog, which stays untouched during the call. Pace and people come from
  // chats, the wording from chatLog.
  std::vector<std::vector<const ShortFinder::ChatLine*>> lines(n);
  for (const ShortFinder::ChatLine& c : input.chatLog)
    if (int i = at(c.t - kChatDelay); i >= 0) lines[size_t(i)].push_back(&c);
  std::vector<double> rates(n);
  for (size_t i = 0; i < n; ++i) rates[i] = count[i] / span[i];
  double usual = percentile(rates, 0.5);
  // Quiet chats have a median of nothing; the whole recording's pace stands in.
  if (usual <= 0 && input.duration > 0) usual = static_cast<double>(input.chats.size()) / input.duration;

  std::vector<double> levelValues;
  levelValues.reserve(input.levels.size());
  for (const ShortFinder::Level& l : input.levels) levelValues.push_back(l.v);
  const double loudLevel = percentile(levelValues, 0.9);
  const double middleLevel = percentile(levelValues, 0.5);
  std::vector<bool> loud(n, false);
  // Loud means the top tenth and strictly above the median, so a recording with one even level has
  // no loud sentence. The end check leaves out noise in the pause after the words.
  for (const ShortFinder::Level& l : input.levels)
    if (l.v >= loudLevel && l.v > middleLevel)
      if (int i = at(l.t); i >= 0 && l.t <= sentences[size_t(i)].end) loud[size_t(i)] = true;

  for (size_t i = 0; i < n; ++i) {
    SentenceEvidence& e = out[i];
    e.items << moments[i] << supports[i];
    e.moment = !moments[i].isEmpty();
    // Three different authors are needed, so one person posting fast makes no burst. With a usual
    // pace of 0.1 per second, three people sending three messages over 10 s give 0.3, shown as
    // ×3.0. The test of usual also guards the division below.
    if (usual > 0 && people[i].size() >= 3 && rates[i] >= 2 * usual) {
      e.chatBurst = true;
      e.items << QString::asprintf("sohbet ×%.1f · %lld kişi", rates[i] / usual, static_cast<long long>(people[i].size()));
      if (!lines[i].empty()) {
        const auto laughs = std::count_if(lines[i].begin(), lines[i].end(),
                                          [](const ShortFinder::ChatLine* c) { return isLaugh(c->text); });
        const double share = static_cast<double>(laughs) / static_cast<double>(lines[i].size());
        if (share >= 0.2) e.items << QStringLiteral("gülme %") + QString::number(std::lround(share * 100));
        int samples = 0;
        QStringList seen;
        for (const ShortFinder::ChatLine* c : lines[i]) {
          const QString text = c->text.simplified();
          // Repeats and long messages do not use up the two sample places.
          if (text.isEmpty() || text.size() > 60 || seen.contains(text)) continue;
          seen << text;
          QString shown = text;
          // Double quotes mark where a sample begins and ends, so those inside it become single
          // ones.
          shown.replace(QLatin1Char('"'), QLatin1Char('\''));
          e.items << QLatin1Char('"') + shown + QLatin1Char('"');
          if (++samples == 2) break;
        }
      }
    }
    // Outside the burst test: a single message asking for a clip is enough, even in slow chat.
    e.chatClip = std::any_of(lines[i].begin(), lines[i].end(),
                             [](const ShortFinder::ChatLine* c) { return mentionsClip(c->text); });
    if (e.chatClip) e.items << QStringLiteral("\"klip\" denildi");
    e.items << sounds[i];
    e.loud = loud[i];
    if (e.loud) e.items << QStringLiteral("yüksek ses");
    e.creatorClip = mentionsClip(sentences[i].text);
    if (e.creatorClip) e.items << QStringLiteral("yayıncı: klip dedi");
  }
  return out;
}

QString ShortSignals::signalText(const SentenceEvidence& evidence) {
  if (evidence.items.isEmpty()) return {};
  return QStringLiteral("⟨") + evidence.items.join(QStringLiteral(" · ")) + QStringLiteral("⟩");
}

QStringList ShortSignals::visualNotes(const std::vector<Sentence>& sentences, const ShortFinder::Input& input) {
  // One empty text per sentence keeps the indexes aligned for the caller.
  if (!input.visual) return QStringList(static_cast<qsizetype>(sentences.size()), QString());
  std::vector<VisualTrack::Span> spans;
  spans.reserve(sentences.size());
  for (const Sentence& s : sentences) spans.push_back({s.start, s.end});
  return VisualTrack::describe(*input.visual, spans);
}

}  // namespace pellavo::shorts
