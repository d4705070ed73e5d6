// The check that what the cloud shorts service is sent carries no YouTube
// data: a take log with YouTube, Twitch and Kick chat, supports and alerts
// goes the way a find run sends it (the finder's chat lists, the off-device
// part merged in, the transcript lines and every pass's task text on fixed
// answers) and every text is searched for the YouTube authors, messages and
// support details.

#include "diagnostics/labs/shorts/ShortLabs.h"

#include "diagnostics/labs/run/HeadlessLab.h"
#include "output/takes/TakeFormat.h"
#include "shorts/passes/ShortPasses.h"

#include <algorithm>

namespace pellavo::shorts {

namespace {

// The log's clock reading at the take's start. Log items carry clock times and the finder's input
// carries seconds into the take, so an item at 4 s is logged at 1004 and failures() takes the 1000
// off again.
constexpr double kClockStart = 1000;

TakeFormat::Chat item(const char* platform, const char* kind, double t, const char* author, const char* text,
                      std::optional<QString> detail = std::nullopt) {
  TakeFormat::Chat c;
  // Platform and time make the id, as in "kick-6.5", so two items of one platform need different
  // times to get different ids.
  c.id = QStringLiteral("%1-%2").arg(QString::fromLatin1(platform)).arg(t);
  c.platform = QString::fromLatin1(platform);
  c.kind = QString::fromLatin1(kind);
  c.author = QString::fromUtf8(author);
  c.text = QString::fromUtf8(text);
  c.detail = std::move(detail);
  c.at = kClockStart + t;
  return c;
}

// Every text of the run that reaches the agent, with where it came from.
struct Sent {
  QString where, text;
};

// Walks the passes in order and collects each text under a label that failures() prints.
// Everything after the merge reads `merged`, not `input`, since the merged lists are the ones
// under test.
std::vector<Sent> sentTexts(const ShortFinder::Input& input) {
  std::vector<Sent> out;
  const ShortFinder::Input merged = ShortFinder::Input::mergingOffDevice(input);
  for (const ShortFinder::Chat& c : merged.chats) out.push_back({QStringLiteral("chats"), c.author});
  for (const ShortFinder::ChatLine& c : merged.chatLog)
    out.push_back({QStringLiteral("chatLog"), c.author + QLatin1Char('\n') + c.text});
  for (const ShortFinder::SupportLine& s : merged.supportLog)
    out.push_back({QStringLiteral("supportLog"), s.author + QLatin1Char('\n') + s.kind + QLatin1Char('\n') + s.detail});

  const std::vector<ShortFinder::Sentence> sentences = ShortFinder::sentences(merged.words);
  const ShortAI::Transcript transcript = ShortAI::transcript(sentences, merged);
  for (const QString& line : transcript.lines) out.push_back({QStringLiteral("transcript"), line});
  for (const QString& signal : transcript.signalTexts) out.push_back({QStringLiteral("signals"), signal});
  ShortPasses::Video video;
  video.title = QStringLiteral("Canlı yayın");
  video.language = QStringLiteral("en_US");
  video.duration = merged.duration;
  const QStringList glossary = ShortAI::glossary(video.title, merged);
  out.push_back({QStringLiteral("glossary"), glossary.join(QLatin1Char('\n'))});
  // Without sentences there is nothing for the tasks to refer to and `last` would be -1, so only
  // the texts gathered so far are returned.
  if (sentences.empty()) return out;

  // Fixed answers stand in for the agent's, so every later pass has its task.
  const int last = int(sentences.size()) - 1;
  ShortPasses::MapAnswer map;
  map.contentType = QStringLiteral("talk");
  map.topic = QStringLiteral("A live stream");
  // The agent's answers count sentences from 1 with both ends included, so one chapter over the
  // whole talk runs from 1 to last + 1.
  map.chapters = {{1, last + 1, QStringLiteral("All"), QStringLiteral("talk"), QStringLiteral("The whole talk.")}};
  map.moments = {{1, std::min(2, last + 1), QStringLiteral("reaction"), QStringLiteral("Chat reacts.")}};
  out.push_back({QStringLiteral("map"), ShortPasses::mapTask(video, glossary, transcript.lines)});
  for (const QString& task : ShortPasses::designTasks(video, 2, map, sentences, transcript.lines, {}))
    out.push_back({QStringLiteral("design"), task});

  std::vector<ShortPasses::Cand> cands;
  // Two candidates that together cover the whole talk: with eight sentences (last = 7) they are 0
  // to 2 and 3 to 7. The min calls keep the indices in range for a shorter talk; with one sentence
  // both become 0 to 0.
  for (const auto& [a, b] : {std::pair{0, std::min(2, last)}, std::pair{std::min(3, last), last}}) {
    ShortPasses::Cand cand;
    cand.parts = {{a, b}};
    // The same range twice: `parts` counts from 0, the agent's own answer from 1, so 3 to 7 is
    // stored here as 4 to 8.
    cand.c.parts = {{a + 1, b + 1}};
    cand.c.title = QStringLiteral("A short");
    cand.c.hook = cand.c.standalone = cand.c.payoff = cand.c.value = 3;
    cand.eyes = {0};
    cands.push_back(cand);
  }
  // One batch holding both candidates, by their index in `cands`.
  const std::vector<std::vector<int>> batches{{0, 1}};
  for (const ShortPasses::ReviewJob& job :
       ShortPasses::reviewJobs(batches, video, map, cands, sentences, transcript.lines, {}, ShortEngine::claude, {},
                               std::make_shared<ShortAI::Readers>()))
    out.push_back({QStringLiteral("review"), job.text});
  std::vector<ShortPasses::Picked> picked;
  for (const ShortPasses::Cand& c : cands) {
    ShortPasses::Picked p;
    // Start and end are sentence indices here, not seconds.
    p.start = c.parts.front().first;
    p.end = c.parts.back().second;
    p.segments = c.parts;
    p.title = c.c.title;
    p.score = 60;
    picked.push_back(p);
  }
  // The first pick goes in again, making three; `order` and the list of empty optionals below take
  // their length from `picked` and grow with it.
  picked.push_back(picked.front());
  std::vector<int> order(picked.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  out.push_back({QStringLiteral("rank"),
                 ShortPasses::rankText(order, video, picked, sentences, transcript.lines,
                                       std::vector<std::optional<QString>>(picked.size()))});
  return out;
}

}  // namespace

// The YouTube names and messages are made up and marked so that they occur nowhere else in the
// fixture; a hit in a sent text can then only come from the log. YouTube times must also differ
// from the other platforms' times and from the alert at 50, because failures() compares some
// entries by time alone.
std::vector<TakeFormat::Chat> ShortCloudCheck::fixtureLog() {
  return {
      item("youtube", "chat", 4, "YtAyseKaya", "yt-mesaj-benim-sorum-bu"),
      item("twitch", "chat", 5, "TwBurak", "tw-first question from twitch"),
      item("kick", "chat", 6.5, "KkCeren", "kk-hello from kick"),
      item("youtube", "superchat", 12, "YtMehmetDemir", "yt-superchat-notu", QStringLiteral("₺137,50")),
      item("twitch", "bits", 13, "TwDeniz", "", QStringLiteral("250 bits")),
      item("youtube", "member", 20, "YtZeynepUye", "", QStringLiteral("yt-uyelik-seviye-3")),
      item("kick", "sub", 21, "KkOzan", "", QStringLiteral("Tier 1")),
      item("twitch", "follow", 30, "TwFollower", ""),
      item("youtube", "chat", 31, "YtAyseKaya", "yt-ikinci-mesaj-gizli"),
      item("twitch", "raid", 40, "TwRaider", "", QStringLiteral("42 viewers")),
      item("youtube", "chat", 44, "YtEmreSohbet", "yt-klip-bunu-kes"),
      item("kick", "chat", 45, "KkCeren", "kk-clip that"),
  };
}

// Each word lasts 0.35 s. The next starts 0.45 s after it, or 1.1 s after a word ending in a full
// stop or comma, which leaves a pause of 0.75 s. So "stream." starts at 3.25 and "Today" at 4.35.
std::vector<SilenceCut::Span> ShortCloudCheck::fixtureWords() {
  static const char* talk =
      "Welcome back everyone to the stream. Today we build a small robot arm. First the motor goes here. "
      "Then the cable runs along the side. Chat asked about the battery, it lasts two hours. "
      "Now the moment of truth, we switch it on. It moves, it really moves. Thanks for watching and see you soon.";
  std::vector<SilenceCut::Span> words;
  double t = 1;
  for (const QString& w : QString::fromLatin1(talk).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    words.push_back({t, t + 0.35, w, std::nullopt, std::nullopt});
    t += w.endsWith(QLatin1Char('.')) || w.endsWith(QLatin1Char(',')) ? 1.1 : 0.45;
  }
  return words;
}

ShortFinder::Input ShortCloudCheck::fixtureInput() {
  ShortFinder::Input input;
  input.words = fixtureWords();
  // Needs at least one word; the take ends 2 s after the last one.
  input.duration = input.words.back().end + 2;
  // A support time from the log's alerts, without a platform.
  ShortFinder::fillChats(input, fixtureLog(), {50}, kClockStart);
  return input;
}

// Gives one line for each problem found, and an empty list when the check passes. `log` says what
// to look for and `input` is what gets sent, so both must come from the same log.
QStringList ShortCloudCheck::failures(const ShortFinder::Input& input, const std::vector<TakeFormat::Chat>& log) {
  struct Secret {
    QString what, value;
  };
  std::vector<Secret> secrets;
  QStringList others;
  std::vector<double> youtubeTimes;
  for (const TakeFormat::Chat& c : log) {
    const bool youtube = c.platform == QLatin1String("youtube");
    if (!youtube) {
      // Only plain chat messages with text are expected to arrive; supports, follows and raids of
      // the other platforms are not asked for.
      if (c.kind == QLatin1String("chat") && !c.text.isEmpty()) others << c.text;
      continue;
    }
    youtubeTimes.push_back(c.at - kClockStart);
    secrets.push_back({QStringLiteral("yazar"), c.author});
    // Every string contains the empty string, so an empty text or detail would be reported in
    // every place. The author is added without this test, so each YouTube item needs one.
    if (!c.text.isEmpty()) secrets.push_back({QStringLiteral("metin"), c.text});
    if (c.detail && !c.detail->isEmpty()) secrets.push_back({QStringLiteral("destek"), *c.detail});
  }

  QStringList out;
  const std::vector<Sent> sent = sentTexts(input);
  for (const Secret& s : secrets) {
    // Each place is named once, however many of its texts hold the value.
    QStringList where;
    for (const Sent& text : sent)
      if (text.text.contains(s.value) && !where.contains(text.where)) where << text.where;
    if (!where.isEmpty()) out << QStringLiteral("%1 \"%2\" %3 içinde").arg(s.what, s.value, where.join(QStringLiteral(", ")));
  }
  // Counts and times say who wrote when, even without a name.
  const ShortFinder::Input merged = ShortFinder::Input::mergingOffDevice(input);
  for (double t : youtubeTimes) {
    // The times have had the clock start added and taken off, so they are compared with a small
    // tolerance rather than exactly.
    const auto at = [t](double u) { return std::abs(u - t) < 1e-6; };
    if (std::any_of(merged.chats.begin(), merged.chats.end(), [&](const ShortFinder::Chat& c) { return at(c.t); }))
      out << QStringLiteral("%1 sn'deki YouTube mesajı chats içinde").arg(t);
    // Supports are bare times with no author or platform, so the time is all there is to match.
    if (std::any_of(merged.supports.begin(), merged.supports.end(), at))
      out << QStringLiteral("%1 sn'deki YouTube desteği supports içinde").arg(t);
  }
  // A check that lets nothing through at all proves nothing: the other platforms' chat must arrive.
  for (const QString& text : others)
    if (std::none_of(merged.chatLog.begin(), merged.chatLog.end(), [&](const ShortFinder::ChatLine& c) { return c.text == text; }))
      out << QStringLiteral("başka platformun mesajı \"%1\" gönderilmiyor").arg(text);
  return out;
}

// None when the flag is absent; otherwise the result is 0 for a pass and 1 when any problem was
// found.
std::optional<int> shortCloudCheckFlags(const CommandLine& line) {
  if (!line.has(QStringLiteral("--shortcloudcheck"))) return std::nullopt;
  prepareHeadlessLab();
  const QStringList failed = ShortCloudCheck::failures(ShortCloudCheck::fixtureInput(), ShortCloudCheck::fixtureLog());
  if (failed.isEmpty()) {
    printLine(QStringLiteral("[shortcloudcheck] GEÇTİ: bulut girdisinde YouTube verisi yok"));
    return 0;
  }
  printLine(QStringLiteral("[shortcloudcheck] KALDI: ") + failed.join(QStringLiteral("; ")));
  return 1;
}

}  // namespace pellavo::shorts
