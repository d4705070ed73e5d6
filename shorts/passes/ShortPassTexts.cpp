// The task texts of the passes: English instructions and tags around the
// transcript's own lines. Sentence ids in every text are 1-based.

#include "shorts/passes/ShortPasses.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

namespace {

// Indexed by the number of the design task, 0 to 2. The loop in designTasks runs exactly three
// times, so the array and the loop must change together.
const char* const kFocusGeneral[3] = {
    "Your focus: stories with a setup and a payoff: a problem and its solution, before and after, a question and its "
    "answer, a bet or a challenge and how it ended. Use the map's threads; join distant parts when that tells the "
    "story better.",
    "Your focus: the most useful or surprising standalone points: a tip, an insight, a clear answer, a strong claim "
    "with its reason, a mistake to avoid. Shorts a viewer would save or send to a friend.",
    "Your focus: the human moments: funny, emotional, honest confessions, strong opinions, reactions, relatable "
    "struggles. Shorts that make viewers feel something or comment.",
};

// Takes the place of the second general focus when the video counts as gaming; the first and third
// stay as they are.
const char* const kFocusGaming1 =
    "Your focus: the plays: fights, kills, outplays, comebacks, fails, clutch moments, funny glitches, and the "
    "streamer's live reaction to them (shouting, laughing, cursing, celebrating, disbelief). Use the evidence in the "
    "data: loud moments, sound events (bağırma, kahkaha, çığlık, tezahürat), screen action (ekranda hareket), chat "
    "bursts and support alerts. A play needs a few seconds of setup before it and the reaction after it; it can work "
    "with little speech. Gaming viewers share plays and reactions more than talk.";

// Whole seconds, half away from zero.
QString seconds(double s) { return QString::number(static_cast<int64_t>(std::round(s))); }
// Cut toward zero.
QString whole(double s) { return QString::number(static_cast<int64_t>(std::trunc(s))); }

// The ids come from the model's answer and may lie outside the transcript, so they are clamped.
// With 10 sentences, id 12 becomes index 9 and id 0 becomes index 0, giving the last and the first
// start time.
QString timeOfId(int64_t id, const std::vector<ShortFinder::Sentence>& sentences) {
  // Without this guard the upper bound below would be -1, and std::clamp is undefined when the
  // upper bound is less than the lower one.
  if (sentences.empty()) return formatShortTime(0);
  const int64_t last = static_cast<int64_t>(sentences.size()) - 1;
  return formatShortTime(sentences[size_t(std::clamp<int64_t>(id - 1, 0, last))].start);
}

QString partsSeconds(const ShortPasses::Parts& parts, const std::vector<ShortFinder::Sentence>& sentences) {
  return seconds(ShortPasses::partsDuration(parts, sentences));
}

// The line carries its own line break, which is why the lists of these lines are later joined with
// an empty string. The dash is left out when there is no reason to show.
QString tasteLine(const ShortAI::Taste& t) {
  QString line = QStringLiteral("- [") + t.tag + QStringLiteral("] ") + t.title;
  if (!t.why.isEmpty()) line += QStringLiteral(" — ") + t.why;
  return line + QLatin1Char('\n');
}

}  // namespace

// This text is both part of the map task and input of the cache key. A change to its format, even
// of one space, gives new key values and leaves the stored maps unused.
QString ShortPasses::transcriptBlock(const QStringList& lines) {
  QString block = QStringLiteral("<transcript>\n");
  for (const QString& line : lines) block += line + QLatin1Char('\n');
  return block + QStringLiteral("</transcript>\n");
}

QString ShortPasses::mapTask(const Video& video, const QStringList& glossary, const QStringList& lines) {
  QString text = QStringLiteral("Task: write the map of this whole video (details at the end).\n\n") +
                 ShortAI::videoBlock(video.title, video.language, video.genre, video.duration);
  // An empty glossary leaves out the whole tag instead of showing the model an empty one.
  if (!glossary.isEmpty()) text += QStringLiteral("<glossary>") + glossary.join(QStringLiteral(", ")) + QStringLiteral("</glossary>\n");
  text += transcriptBlock(lines);
  // The number of lines doubles as the last sentence id, since ids start at 1 and there is one
  // line per sentence.
  text += QStringLiteral("\n<task>\nWrite the map: content type, topic, chapters covering sentences 1–") +
          QString::number(lines.size()) +
          QStringLiteral(", the moments that matter, the setup → payoff threads, and the recognition fixes.\n</task>\n");
  return text;
}

// Ids are printed as the map gave them, and only the time beside them is looked up in the
// sentences. Moments and threads lose their heading too when there are none; the chapters heading
// is written regardless, as runPasses accepts no map without chapters.
QString ShortPasses::mapText(const MapAnswer& map, const std::vector<Sentence>& sentences) {
  QString text = QStringLiteral("<video_map>\ntype: ") + map.contentType + QStringLiteral("\ntopic: ") + map.topic +
                 QStringLiteral("\nchapters:\n");
  int i = 0;
  for (const MapAnswer::Chapter& c : map.chapters)
    text += QString::number(++i) + QStringLiteral(". [") + QString::number(c.start) + QStringLiteral("–") +
            QString::number(c.end) + QStringLiteral(", ") + timeOfId(c.start, sentences) + QStringLiteral("] ") + c.role +
            QStringLiteral(": ") + c.title + QStringLiteral(" — ") + c.summary + QLatin1Char('\n');
  if (!map.moments.empty()) {
    text += QStringLiteral("moments:\n");
    for (const MapAnswer::Moment& m : map.moments)
      text += QStringLiteral("- [") + QString::number(m.start) + QStringLiteral("–") + QString::number(m.end) +
              QStringLiteral(", ") + timeOfId(m.start, sentences) + QStringLiteral("] ") + m.kind + QStringLiteral(": ") +
              m.what + QLatin1Char('\n');
  }
  if (!map.threads.empty()) {
    text += QStringLiteral("threads (setup → payoff):\n");
    for (const MapAnswer::Thread& t : map.threads)
      text += QStringLiteral("- [") + QString::number(t.setup.start) + QStringLiteral("–") + QString::number(t.setup.end) +
              QStringLiteral("] → [") + QString::number(t.payoff.start) + QStringLiteral("–") +
              QString::number(t.payoff.end) + QStringLiteral("]: ") + t.what + QLatin1Char('\n');
  }
  return text + QStringLiteral("</video_map>\n");
}

// A genre that has a prompt text wins over the content type the model found. The result serves
// both as the text shown with the shorts and as the test for gaming in designTasks.
QString ShortPasses::focusLabel(ShortGenre genre, const MapAnswer& map) {
  return promptText(genre).value_or(map.contentType);
}

std::vector<QString> ShortPasses::designTasks(const Video& video, int count, const MapAnswer& map,
                                              const std::vector<Sentence>& sentences, const QStringList& fixedLines,
                                              const std::vector<ShortAI::Taste>& taste) {
  // Built once and put in front of all three tasks, so the designers read the same video, map and
  // transcript and differ only in their focus.
  const QString head = QStringLiteral("Task: design the shorts for this video (details at the end).\n\n") +
                       ShortAI::videoBlock(video.title, video.language, video.genre, video.duration) +
                       mapText(map, sentences) + transcriptBlock(fixedLines);
  QStringList liked, rejected;
  for (const ShortAI::Taste& t : taste) {
    // An entry without a verdict counts as liked; only an explicit false sends it to the rejected
    // list.
    const bool like = !t.liked || *t.liked;
    QStringList& into = like ? liked : rejected;
    // Each list keeps its first eight entries in the order given, so the caller's order decides
    // which ones are seen when there are more.
    if (into.size() < 8) into << tasteLine(t);
  }
  QString tasteText;
  if (!liked.isEmpty())
    tasteText += QStringLiteral("\n<creator_preferences>\nThis creator liked or turned these into shorts; when ideas are "
                                "otherwise close, prefer what matches their taste:\n") +
                 liked.join(QString()) + QStringLiteral("</creator_preferences>\n");
  if (!rejected.isEmpty())
    tasteText += QStringLiteral("\n<creator_rejected>\nThis creator rejected these suggestions; avoid shorts of the same "
                                "kind and angle:\n") +
                 rejected.join(QString()) + QStringLiteral("</creator_rejected>\n");
  const QString label = focusLabel(video.genre, map).toLower();
  // Both words are needed because "gaming" does not contain "game". The search is for a part of
  // the lower-case label, so a content type such as "Gameplay video" matches as well.
  const bool gaming = label.contains(QLatin1String("gaming")) || label.contains(QLatin1String("game"));
  std::vector<QString> out;
  for (int k = 0; k < 3; ++k) {
    const char* focus = gaming && k == 1 ? kFocusGaming1 : kFocusGeneral[k];
    // The range asked for runs from count to two more, so a count of 5 reads "5–7". The spare
    // designs make up for those lost in later passes. Length limits are cut toward zero, so 59.9
    // is written as 59.
    QString task = QStringLiteral("\n<task>\nDesign ") + QString::number(count) + QStringLiteral("–") +
                   QString::number(count + 2) + QStringLiteral(" shorts (fewer if the video does not have them), each ") +
                   whole(video.minLength) + QStringLiteral("–") + whole(video.maxLength) +
                   QStringLiteral(" seconds in total, best first. ") + QString::fromUtf8(focus) + QLatin1Char(' ');
    // The creator's query is only a preference in the text; no design is dropped here for missing
    // it.
    if (!video.query.isEmpty())
      task += QStringLiteral("The creator is looking for: ") + video.query +
              QStringLiteral(". Prefer shorts about that; if nothing fits, design the best ones anyway. ");
    task += QStringLiteral("\n</task>\n");
    out.push_back(head + task + tasteText);
  }
  return out;
}

// Builds one self-contained request per batch. Candidates are numbered from 1 within their batch,
// so number k in an answer means job.batch[k - 1], not the candidate with that index. The parts
// hold 0-based sentence indexes with both ends included.
std::vector<ShortPasses::ReviewJob> ShortPasses::reviewJobs(const std::vector<std::vector<int>>& batches,
                                                            const Video& video, const MapAnswer& map,
                                                            const std::vector<Cand>& candidates,
                                                            const std::vector<Sentence>& sentences,
                                                            const QStringList& lines, const std::map<int, QString>& sheets,
                                                            ShortEngine engine, const ShortAI::StepHandler& progress,
                                                            const std::shared_ptr<ShortAI::Readers>& readers) {
  std::vector<ReviewJob> jobs;
  // The highest valid line index; it bounds the context shown after a candidate that ends near the
  // end of the video.
  const int last = static_cast<int>(lines.size()) - 1;
  const auto line = [&](int i) { return lines[qsizetype(i)]; };
  for (const std::vector<int>& batch : batches) {
    ReviewJob job;
    job.batch = batch;
    QString text = QStringLiteral("Task: review these candidate shorts (details at the end).\n\n") +
                   ShortAI::videoBlock(video.title, video.language, video.genre, video.duration) +
                   QStringLiteral("<topic>") + map.topic + QStringLiteral("</topic>\n<candidates>\n");
    int k = 0;
    for (const int index : batch) {
      ++k;
      const Cand& c = candidates[size_t(index)];
      text += QStringLiteral("<candidate number=\"%1\" duration=\"%2s\" parts=\"%3\">\n")
                  .arg(k)
                  .arg(partsSeconds(c.parts, sentences))
                  .arg(c.parts.size());
      if (c.teaser) text += QStringLiteral("⏵ teaser ") + line(c.teaser->first) + QLatin1Char('\n');
      for (int i = std::max(0, c.parts.front().first - 4); i < c.parts.front().first; ++i)
        text += QStringLiteral("  ") + line(i) + QLatin1Char('\n');
      for (size_t p = 0; p < c.parts.size(); ++p) {
        // The gap runs from the end of the last sentence before the cut to the start of the first
        // one after it. An end at 20.0 and a start at 65.4 give 45.4, written as 45 s.
        if (p > 0)
          text += QStringLiteral("‖ cut: ") +
                  seconds(sentences[size_t(c.parts[p].first)].start - sentences[size_t(c.parts[p - 1].second)].end) +
                  QStringLiteral(" s of the video skipped here ‖\n");
        for (int i = c.parts[p].first; i <= c.parts[p].second; ++i) text += QStringLiteral("► ") + line(i) + QLatin1Char('\n');
      }
      for (int i = c.parts.back().second + 1; i <= std::min(c.parts.back().second + 4, last); ++i)
        text += QStringLiteral("  ") + line(i) + QLatin1Char('\n');
      text += QStringLiteral("</candidate>\n");
      // Image and label are added as a pair, so both lists stay equally long and share their
      // index. A candidate without a sheet adds neither, and the number in the label tells the
      // reviewer which candidates the remaining sheets belong to.
      if (const auto it = sheets.find(index); it != sheets.end()) {
        job.images << it->second;
        job.labels << QStringLiteral("Frames of candidate %1:").arg(k);
      }
    }
    text += QStringLiteral("</candidates>\n\n<task>\nReview every candidate (") + QString::number(batch.size()) +
            QStringLiteral("). Each must stay ") + whole(video.minLength) + QStringLiteral("–") + whole(video.maxLength) +
            QStringLiteral(" seconds in total after your start and end. ");
    // Depends on this batch's own images, so a batch without sheets is not told to expect them
    // even when other batches have some.
    if (!job.images.isEmpty())
      text += QStringLiteral("After this text come the frame sheets, one per candidate, in candidate order. ");
    if (!video.query.isEmpty()) text += QStringLiteral("The creator is looking for: ") + video.query + QStringLiteral(". ");
    text += QStringLiteral("\n</task>\n");
    job.text = std::move(text);
    // Each job gets its own line handler, because the batches may stream separately; the readers
    // behind them are shared with the other passes.
    job.handler = makeStreamReader(kReview, engine, progress, readers);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// The number shown is the place in the given order, not the index in picked. With order {2, 0, 1},
// number 1 is picked[2], so an answer can only be read with the order that made its text. The two
// ranking calls give the same short different numbers.
QString ShortPasses::rankText(const std::vector<int>& order, const Video& video, const std::vector<Picked>& picked,
                              const std::vector<Sentence>& sentences, const QStringList& lines,
                              const std::vector<std::optional<QString>>& sheets) {
  QString text = QStringLiteral("Task: put these shorts in publishing order (details at the end).\n\n") +
                 ShortAI::videoBlock(video.title, video.language, video.genre, video.duration) +
                 QStringLiteral("<shorts>\n");
  int k = 0;
  for (const int index : order) {
    const Picked& p = picked[size_t(index)];
    text += QStringLiteral("<short number=\"%1\" duration=\"%2s\">\n").arg(++k).arg(partsSeconds(p.segments, sentences)) +
            QStringLiteral("title: ") + p.title + QStringLiteral("\non-screen opening text: ") + p.hook + QLatin1Char('\n');
    // The teaser is a sentence index of its own and is written before the segments, because the
    // viewer hears it first.
    if (p.coldOpen) text += QStringLiteral("[teaser, plays first] ") + plainLine(lines[qsizetype(*p.coldOpen)]) + QLatin1Char('\n');
    for (size_t s = 0; s < p.segments.size(); ++s) {
      if (s > 0) text += QStringLiteral("‖ cut ‖\n");
      // Sentences of one segment are joined into running text without ids and times, so the
      // ranking judges what is said. Cuts between segments stay visible.
      QStringList plain;
      for (int i = p.segments[s].first; i <= p.segments[s].second; ++i) plain << plainLine(lines[qsizetype(i)]);
      text += plain.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    text += QStringLiteral("</short>\n");
  }
  // One sheet among the shorts is enough to announce them; the entries are optional because a
  // sheet may not exist for each short.
  const bool anySheet = std::any_of(sheets.begin(), sheets.end(), [](const auto& s) { return s.has_value(); });
  text += anySheet ? QStringLiteral("</shorts>\nAfter this text come frame sheets from each short, in order: judge what a "
                                    "viewer will see too.\n")
                   : QStringLiteral("</shorts>\n");
  const QString n = QString::number(order.size());
  text += QStringLiteral("\n<task>\nOrder all ") + n +
          QStringLiteral(" shorts, best first: the list must contain every number from 1 to ") + n +
          QStringLiteral(" exactly once.\n</task>\n");
  return text;
}

// Reduces a transcript line to its spoken words. "12 [0:45] Merhaba ⟨x⟩" first loses "12 [0:45] ",
// then " ⟨x⟩", and leaves "Merhaba". The three patterns are static, so they are compiled once for
// the many lines of a ranking text.
QString ShortPasses::plainLine(const QString& line) {
  static const QRegularExpression head(QStringLiteral(R"(^\d+ \[[^\]]*\] )"));
  static const QRegularExpression signal(QStringLiteral(R"(\s*⟨[^⟩]*⟩)"));
  static const QRegularExpression note(QStringLiteral(R"(\s*⟦[^⟧]*⟧)"));
  QString out = line;
  // The pattern is anchored at the start, so a number and bracket later in the speech stay. A line
  // without this head is kept whole.
  if (const QRegularExpressionMatch m = head.match(out); m.hasMatch()) out.remove(m.capturedStart(), m.capturedLength());
  out.remove(signal);
  out.remove(note);
  // Only spaces and tabs are trimmed at the two ends. A line that held nothing but marks ends with
  // from equal to to and gives an empty string.
  qsizetype from = 0, to = out.size();
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (from < to && blank(out[from])) ++from;
  while (to > from && blank(out[to - 1])) --to;
  return out.mid(from, to - from);
}

// A 64-bit hash in the FNV-1a manner: xor with the byte, then multiply, where unsigned overflow
// wraps by definition. The order of the joined texts is part of the key, so changing it would
// orphan the stored maps.
QString ShortPasses::mapCacheKey(const QString& transcriptBlock, ShortEngine engine, const std::optional<QString>& model,
                                 ShortGenre genre) {
  // A missing model and an empty model name add the same nothing to the text and so share one key.
  const QByteArray bytes =
      (transcriptBlock + toString(engine) + model.value_or(QString()) + toString(genre)).toUtf8();
  // Not the published offset basis: the start value keeps the cache names of earlier versions.
  uint64_t h = 0x14650fb0739d0383ULL;
  for (const char c : bytes) {
    // Plain char may be signed, and without the cast a byte such as 0xC3 would be widened with its
    // upper bits set. Non-ASCII transcripts would then get different names on different platforms.
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  // Written in lower-case hex without leading zeros, so the name has at most 16 characters and
  // sometimes fewer.
  return QString::number(h, 16);
}

}  // namespace pellavo::shorts
