// The find run on a project of imported videos: each media file's speech,
// picture track and replayed live chat, mapped through the clips onto the
// timeline, then the engine step. Also the cached picture tracks the take
// path uses.

#include "chat/moderation/ChatReplay.h"
#include "editor/document/EditorDocument.h"
#include "platform/MainThread.h"
#include "shorts/engine/ShortsCenter.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Localized.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>

namespace pellavo::shorts {

namespace {

// Faster clips are too quick to quote: they give sound levels only.
constexpr double kSlowEnough = 1.5;

// The limit itself still passes: a clip at rate 1.5 is quoted, one at 1.51 is not.
bool slowEnough(const EditorClip& clip) { return clip.rate <= kSlowEnough; }
// Media time to timeline time: with a = 10, ds = 4 and rate 1.25, media second 15 lands at 4 + 5 /
// 1.25 = 8. Nothing is clamped here, so callers test the time against the clip first.
double mapped(const EditorClip& clip, double t) { return clip.ds + (t - clip.a) / clip.rate; }
// Half open, so where one clip ends and the next begins at the same media moment, that moment
// belongs to the later clip alone and is not counted twice.
bool within(const EditorClip& clip, double t) { return t >= clip.a && t < clip.b; }

// No name, no file, unreadable JSON and an old version all give nullopt, which the caller takes as
// a cache miss and answers with a scan.
std::optional<VisualTrack> readTrack(const QString& file) {
  if (file.isEmpty()) return std::nullopt;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  auto track = VisualTrack::fromJson(f.readAll());
  if (!track || track->v < 2) return std::nullopt;
  return track;
}

// Failures only cost the next run a new analysis.
void writeTrack(const VisualTrack& track, const QString& file) {
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return;
  // QSaveFile replaces the target only on commit, so a write that fails halfway leaves an earlier
  // cache file as it was.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(track.toJson()) < 0) return;
  (void)out.commit();
}

// The picture track lies beside the speech cache under the same name with another prefix. The
// prefix searched for must stay the one videoCacheURL writes: without a match the name is left
// unchanged and both caches would claim one file.
QString visualCacheFile(const EditorEdit::MediaItem& item, const QString& folder) {
  const QFileInfo speech(SilenceCutter::videoCacheURL(item, folder));
  QString name = speech.fileName();
  name.replace(QStringLiteral("sessizlik-video-"), QStringLiteral("gorsel-video-"));
  return QDir(speech.absolutePath()).filePath(name);
}

}  // namespace

// Gives one entry per pair, in the pairs' order, with nullopt for a video that could not be
// scanned, so callers can match tracks to videos by index. Cancelling ends the list early, so it
// may be shorter than the pairs.
ShortsCenter::Tracks ShortsCenter::analyseVisualTracks(const std::vector<VideoPair>& pairs,
                                                       const std::function<void(double)>& progress, int count,
                                                       const std::atomic<bool>* cancelled) {
  // At least 1, so a count of zero cannot divide the progress by zero.
  const double n = std::max(count, 1);
  Tracks tracks;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (cancelled && cancelled->load()) break;
    const VideoPair& pair = pairs[i];
    if (auto cached = readTrack(pair.cache)) {
      tracks.push_back(std::move(cached));
      continue;
    }
    // The second place to look before the costly scan. A track found here is also written to the
    // pair's own cache below, so the next run finds it at the first try.
    std::optional<VisualTrack> track = readTrack(pair.reuse);
    if (!track)
      track = VisualTrack::scan(
          pair.video, std::nullopt,
          [&](double fraction) {
            // Each video takes an equal share: halfway through the second of four gives (1 + 0.5)
            // / 4 = 0.375.
            if (progress) progress((double(i) + fraction) / n);
          },
          cancelled);
    if (track) writeTrack(*track, pair.cache);
    tracks.push_back(std::move(track));
  }
  // Videos answered from a cache report nothing, so the end has to be told here.
  if (progress) progress(1);
  return tracks;
}

// Works on its arguments alone, which lets it run on a pool thread. A message is given once for
// each clip that shows its moment, so a stretch used twice on the timeline brings its messages
// twice.
std::vector<ChatReplay::Message> ShortsCenter::readChatReplays(const std::vector<std::pair<QUuid, QString>>& videos,
                                                               const std::vector<EditorClip>& clips) {
  std::vector<ChatReplay::Message> out;
  for (const auto& [id, path] : videos) {
    const std::optional<QString> file = ChatReplay::chatFile(path);
    if (!file) continue;
    const QList<ChatReplay::Message> messages = ChatReplay::load(*file);
    if (messages.isEmpty()) continue;
    for (const EditorClip& clip : clips) {
      if (clip.media != id || !slowEnough(clip)) continue;
      // Taken by value: the time is rewritten for this clip, while the next clip needs the media's
      // own time again.
      for (ChatReplay::Message m : messages) {
        if (!within(clip, m.t)) continue;
        m.t = mapped(clip, m.t);
        out.push_back(std::move(m));
      }
    }
  }
  // Messages were gathered video by video and clip by clip, so they are not yet in timeline order.
  // Those with equal times keep the order they were gathered in.
  std::stable_sort(out.begin(), out.end(),
                   [](const ChatReplay::Message& x, const ChatReplay::Message& y) { return x.t < y.t; });
  return out;
}

// The words keep the media's own times here; mapMedia moves them onto the timeline. Missing quiet
// or vowel spans count as empty lists.
std::vector<SilenceCut::Span> ShortsCenter::mediaWordsOf(const SilenceCut::Analysis& analysis,
                                                         const std::optional<QString>& whisperKey) {
  return SilenceCut::alignWords(transcriptWords(analysis, whisperKey), analysis.quiet.value_or(std::vector<SilenceCut::Span>{}),
                                analysis.vowels.value_or(std::vector<SilenceCut::Span>{}));
}

// Results follow the order of the clips and are not sorted. Clips without media, or whose media
// has no analysis, add nothing.
ShortFinder::Input ShortsCenter::mapMedia(const std::map<QUuid, SilenceCut::Analysis>& analyses,
                                          const std::map<QUuid, std::vector<SilenceCut::Span>>& mediaWords,
                                          const std::vector<EditorClip>& clips) {
  ShortFinder::Input input;
  for (const EditorClip& clip : clips) {
    if (!clip.media) continue;
    const auto analysis = analyses.find(*clip.media);
    if (analysis == analyses.end()) continue;
    const SilenceCut::Analysis& a = analysis->second;
    if (slowEnough(clip)) {
      // An event belongs to the clip its start falls in and is trimmed at the clip's end: with b =
      // 20, one from 18 to 23 is kept as 18 to 20. One that began before the clip is left out.
      for (const SilenceCut::Span& e : a.events.value_or(std::vector<SilenceCut::Span>{}))
        if (within(clip, e.start))
          input.audioEvents.push_back(
              {mapped(clip, e.start), mapped(clip, std::min(e.end, clip.b)), e.text.value_or(QString())});
      if (const auto w = mediaWords.find(*clip.media); w != mediaWords.end())
        for (const SilenceCut::Span& word : w->second)
          if (word.start >= clip.a && word.end <= clip.b)
            input.words.push_back({mapped(clip, word.start), mapped(clip, word.end), word.text, std::nullopt, std::nullopt});
    }
    // Outside the speed check, so fast clips give their levels too.
    const std::vector<float> levels = a.levels.value_or(std::vector<float>{});
    for (size_t k = 0; k < levels.size(); ++k) {
      // Levels stand half a second apart in the media: index 7 is second 3.5. A clip at rate 2
      // brings them a quarter second apart on the timeline.
      const double t = 0.5 * double(k);
      if (within(clip, t)) input.levels.push_back({mapped(clip, t), double(levels[k])});
    }
  }
  return input;
}

// Builds one timeline track out of a part for each pairing of a track with a clip that shows it.
// nullopt means no such pairing was slow enough; a pairing with nothing inside the clip still
// gives an empty track.
std::optional<VisualTrack> ShortsCenter::mapVisual(const std::vector<std::pair<QUuid, VisualTrack>>& tracks,
                                                   const std::vector<EditorClip>& clips) {
  std::optional<VisualTrack> combined;
  for (const auto& [id, track] : tracks)
    for (const EditorClip& clip : clips) {
      if (clip.media != id || !slowEnough(clip)) continue;
      VisualTrack part;
      part.v = 2;
      for (VisualTrack::Frame f : track.frames)
        if (within(clip, f.t)) {
          f.t = mapped(clip, f.t);
          part.frames.push_back(std::move(f));
        }
      for (double cut : track.cuts)
        if (within(clip, cut)) part.cuts.push_back(mapped(clip, cut));
      for (VisualTrack::Reading r : track.texts)
        if (within(clip, r.t)) {
          r.t = mapped(clip, r.t);
          part.texts.push_back(std::move(r));
        }
      combined = combined ? VisualTrack::merged(*combined, part) : part;
    }
  return combined;
}

// The project's title comes first, then the items' names; empty and repeated ones are dropped.
// "Gezi" with "Bolum1.mov" and "Bolum1.mp4" gives "Gezi · Bolum1".
QString ShortsCenter::videosTitle(const QString& projectTitle, const std::vector<EditorEdit::MediaItem>& items) {
  QStringList names{projectTitle};
  for (const EditorEdit::MediaItem& item : items) {
    // A name that still carries its file's extension ("Bolum1.mov") loses it; "Bölüm 1.2" stays whole.
    const QFileInfo file(item.name);
    names << (!file.suffix().isEmpty() && file.suffix().front().isLetter() ? file.completeBaseName() : item.name);
  }
  QStringList kept;
  for (const QString& name : names)
    if (!name.isEmpty() && !kept.contains(name)) kept << name;
  return kept.join(QStringLiteral(" · "));
}

// The run is taken by value so that it lives in the coroutine through each wait. Pictures are
// started first and speech is analysed meanwhile; the tracks are awaited only once words are known
// to exist.
QCoro::Task<> ShortsCenter::analyseVideos(VideoRun run) {
  // The object may be deleted during a wait, so after each one self is tested before a member is
  // touched. The token is held locally for the same reason.
  QPointer<ShortsCenter> self(this);
  const TaskTokenPtr token = runToken_;
  std::vector<EditorEdit::MediaItem> videos;
  std::vector<VideoPair> pairs;
  // Images are left out of both lists, which grow together: index i in the pairs, and later in the
  // tracks, is videos[i]. The empty third field means there is no other track to reuse.
  for (const EditorEdit::MediaItem& item : run.items)
    if (!item.image.value_or(false)) {
      videos.push_back(item);
      pairs.push_back({item.path, visualCacheFile(item, run.folder), {}});
    }
  visualFraction.reset();
  visualShown = false;
  const PictureTask pictures = startPictureTask(pairs, std::max<int>(int(videos.size()), 1));
  const SilenceCutter::Tools tools = speechSide.tools ? speechSide.tools() : SilenceCutter::Tools::offline();

  // One speech analysis at a time, beside the picture task.
  std::map<QUuid, SilenceCut::Analysis> analyses;
  const qint64 N = qint64(run.items.size());
  for (qint64 i = 0; i < N; ++i) {
    const EditorEdit::MediaItem item = run.items[size_t(i)];
    const QString prefix = N < 2 ? QString() : localized("Video %lld/%lld · ", i + 1, N);
    const SilenceCut::ProgressFn progress = [self, prefix](const SilenceCut::Progress& p) {
      // Progress is carried to the main thread, and self is tested there, when the call runs.
      onMain([self, p, prefix] {
        if (self) self->showAnalysisProgress(p, prefix);
      });
    };
    QFuture<std::optional<SilenceCut::Analysis>> future =
        StudioTasks::shared().run(token, [item, folder = run.folder, language = run.language, progress, tools] {
          return SilenceCutter::analyzeMedia(item, folder, language, progress, tools);
        });
    std::optional<SilenceCut::Analysis> analysis = co_await future;
    if (!self || token->cancelled()) co_return;
    // An item without an analysis is left out and the run goes on with the others.
    if (analysis) analyses[item.id] = std::move(*analysis);
  }
  mediaAnalyses = analyses;
  mediaWords.clear();
  const std::optional<QString> whisperKey = tools.whisperKey ? tools.whisperKey(run.language) : std::nullopt;
  for (const auto& [id, analysis] : analyses) mediaWords[id] = mediaWordsOf(analysis, whisperKey);

  ShortFinder::Input input = mapMedia(analyses, mediaWords, run.clips);
  words = input.words;
  // True for an empty list as well. The run ends here, so the picture task is told to stop, as its
  // tracks will not be awaited.
  if (std::none_of(words.begin(), words.end(), [](const SilenceCut::Span& w) { return w.text.has_value(); })) {
    pictures.cancelled->store(true);
    state = noWordsState(run.language, whisperKey.has_value(),
                         localized("Konuşma bulunamadı: kısa video için konuşmalı bir video gerekir."));
    emit changed();
    co_return;
  }
  noteTranscription(words);

  const Tracks tracks = co_await awaitVisual(pictures);
  if (!self || token->cancelled()) co_return;
  std::vector<std::pair<QUuid, VisualTrack>> found;
  for (size_t i = 0; i < videos.size() && i < tracks.size(); ++i)
    if (tracks[i]) {
      // Kept in the media's own times; only the copy in input.visual is mapped to the timeline.
      mediaVisual[videos[i].id] = *tracks[i];
      found.emplace_back(videos[i].id, *tracks[i]);
    }
  state = ShortsState::working(localized("Öne çıkan anlar aranıyor…"));
  emit changed();

  input.duration = run.duration;
  // mapMedia gives words in clip order, so they are put in time order before the search.
  std::stable_sort(input.words.begin(), input.words.end(),
                   [](const SilenceCut::Span& x, const SilenceCut::Span& y) { return x.start < y.start; });
  input.visual = mapVisual(found, run.clips);

  std::vector<std::pair<QUuid, QString>> replayed;
  for (const EditorEdit::MediaItem& v : videos) replayed.emplace_back(v.id, v.path);
  QFuture<std::vector<ChatReplay::Message>> chat = QtConcurrent::run(
      QThreadPool::globalInstance(), [replayed, clips = run.clips] { return readChatReplays(replayed, clips); });
  const std::vector<ChatReplay::Message> messages = co_await chat;
  if (!self || token->cancelled()) co_return;
  qint64 chats = 0, supports = 0;
  for (const ChatReplay::Message& m : messages) {
    if (m.kind == QLatin1String("chat")) {
      input.chats.push_back({m.t, m.author});
      input.chatLog.push_back({m.t, m.author, m.text});
      ++chats;
    } else {
      // Every kind other than "chat" counts as support.
      input.supports.push_back(m.t);
      input.supportLog.push_back({m.t, m.author, m.kind, m.detail});
      ++supports;
    }
  }
  if (!messages.empty()) {
    std::printf("[kısa] sohbet tekrarı: %lld mesaj, %lld destek\n", chats, supports);
    std::fflush(stdout);
  }

  FrameSource frames;
  for (const EditorClip& clip : run.clips) {
    // A clip without media matches no item and gives no piece. Speed is not checked here, so fast
    // clips still offer their frames.
    const auto item = std::find_if(run.items.begin(), run.items.end(),
                                   [&](const EditorEdit::MediaItem& m) { return clip.media == m.id; });
    if (item == run.items.end() || item->image.value_or(false)) continue;
    frames.pieces.push_back({clip.ds, clip.de, clip.a, clip.rate, item->path});
  }
  if (!frames.pieces.empty()) input.frames = std::move(frames);

  std::optional<QString> told;
  // The first language found wins, in the order of the media ids, not of the timeline.
  for (const auto& [id, analysis] : analyses)
    if (!told) told = analysis.textLanguage;
  // Nothing of this object is touched after this wait, so no further test of self is needed.
  co_await findCandidates(std::move(input), run.length, run.query, searchLanguage(run.language, told),
                          videosTitle(run.projectTitle, run.items));
}

}  // namespace pellavo::shorts
