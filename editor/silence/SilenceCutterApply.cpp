/*
 * Turns stored analyses into cuts of the story and reads and writes those analyses on disk.
 * Applying maps each pause from its material's time through every clip in scope to story time,
 * trims it around moments, titles and overlays, then hands what is left to one removal and records
 * the result in the state. The cached entry points fill the same analysis fields from disk and go
 * through the same path, over the whole timeline. The cache names come from the lane's file or the
 * video's identity, so a lookup needs no index.
 */
#include "editor/silence/SilenceCutter.h"

#include "speech/silencecut/SilenceCutJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace pellavo {

using Span = SilenceCut::Span;

namespace {

// Story seconds, unlike Span, which counts in the time of the recording or video.
struct SilenceRange {
  double start;
  double end;
};

// The parts of `candidate` that no protected range covers; slivers of 0.05 s
// or less are dropped.
std::vector<SilenceRange> silenceProtect(const SilenceRange& candidate, const std::vector<SilenceRange>& protectedRanges) {
  // Each protected range is taken from what the earlier ones left. With 10–20 and protected 12–13,
  // the pieces are 10–12 and 13–20; a further protected 15–30 shortens the second to 13–15.
  std::vector<SilenceRange> pieces{candidate};
  for (const SilenceRange& p : protectedRanges) {
    std::vector<SilenceRange> next;
    for (const SilenceRange& q : pieces) {
      if (!(p.end > q.start && q.end > p.start)) {
        next.push_back(q);
        continue;
      }
      if (p.start - q.start > 0.05) next.push_back({q.start, p.start});
      if (q.end - p.end > 0.05) next.push_back({p.end, q.end});
    }
    pieces = std::move(next);
  }
  return pieces;
}

// An analysis without vowels or quiet spans is searched as if those lists were empty.
std::vector<Span> silenceFillerSounds(const SilenceCut::Analysis& a) {
  return SilenceCut::fillers(a.words, a.vowels.value_or(std::vector<Span>{}), a.quiet.value_or(std::vector<Span>{}),
                             a.duration);
}

}  // namespace

void SilenceCutter::apply() {
  EditorDocument* doc = doc_.data();
  if (!doc) return;
  std::vector<Span> recordingCuts, recordingFillers;
  if (analysis_) {
    recordingCuts = SilenceCut::cuts(*analysis_, preset_, {}, fillers_);
    if (fillers_) recordingFillers = silenceFillerSounds(*analysis_);
  }
  std::map<QUuid, std::vector<Span>> mediaCuts, mediaFillers;
  for (const auto& [id, a] : mediaAnalyses_) {
    if (fillers_) mediaFillers[id] = silenceFillerSounds(a);
    std::vector<Span> cuts = SilenceCut::cuts(a, preset_, {}, fillers_);
    // A pause that runs to the end of the video cuts to the end of every clip of it.
    if (!cuts.empty() && cuts.back().end >= a.duration - 0.05) cuts.back().end = std::numeric_limits<double>::max();
    // An end set to the largest double never reaches the timeline: the clamp to clip.b below
    // brings it back.
    mediaCuts[id] = std::move(cuts);
  }
  // Subtracted from lane time to get the time clips of the recording use. With a clock start of 12
  // and a lane clock of 10 the shift is 2, so a pause at 5–6 in the lane is 3–4 in the clip.
  const double laneShift = analysedLane_ ? doc->clockStart() - analysedLane_->clock : 0;

  std::vector<SilenceRange> candidates;
  std::vector<double> fillerMarks;
  static const std::vector<Span> none;
  for (const EditorClip& clip : doc->timeline().clips) {
    if (!scope_.clips.isEmpty() && !scope_.clips.contains(clip.id)) continue;
    const std::vector<Span>* cuts = &recordingCuts;
    const std::vector<Span>* sounds = &recordingFillers;
    double shift = laneShift;
    // Media clips count in their video's own time, so nothing is shifted; one whose video has no
    // analysis gets no cuts.
    if (clip.media) {
      const auto c = mediaCuts.find(*clip.media);
      const auto f = mediaFillers.find(*clip.media);
      cuts = c == mediaCuts.end() ? &none : &c->second;
      sounds = f == mediaFillers.end() ? &none : &f->second;
      shift = 0;
    }
    for (const Span& s : *sounds) {
      const double m = (s.start + s.end) * 0.5 - shift;
      // The middle decides where a sound belongs, and the end is exclusive, so a middle exactly on
      // a split counts for the later clip only.
      if (clip.a <= m && m < clip.b) fillerMarks.push_back(clip.ds + (m - clip.a) / clip.rate);
    }
    for (const Span& s : *cuts) {
      const double x = std::max(s.start - shift, clip.a);
      const double y = std::min(s.end - shift, clip.b);
      if (!(y - x > 0.05)) continue;
      // Source time to story time: for a clip with a 10, ds 100 and rate 2, a pause at 12–14
      // becomes 101–102.
      double X = clip.ds + (x - clip.a) / clip.rate;
      double Y = clip.ds + (y - clip.a) / clip.rate;
      // The limits apply only when both points are set, and they may come in either order.
      if (scope_.inPoint && scope_.outPoint) {
        const double lo = std::min(*scope_.inPoint, *scope_.outPoint);
        const double hi = std::max(*scope_.inPoint, *scope_.outPoint);
        X = std::max(X, lo);
        Y = std::min(Y, hi);
      }
      if (Y - X > 0.05) candidates.push_back({X, Y});
    }
  }

  std::vector<SilenceRange> protectedRanges;
  const EditorTimeline& t = doc->timeline();
  for (const EditorMomentClip& m : t.momentClips) protectedRanges.push_back({m.start, m.start + m.length});
  for (const EditorAttached& a : t.titleClips) protectedRanges.push_back({a.start, a.end});
  for (const EditorAttached& a : t.overlayClips) protectedRanges.push_back({a.start, a.end});
  std::vector<SilenceRange> final;
  for (const SilenceRange& c : candidates)
    for (const SilenceRange& piece : silenceProtect(c, protectedRanges)) final.push_back(piece);

  // Reached without touching the document, whether no pause was found or everything was out of
  // scope, too short or protected.
  if (final.empty()) {
    appliedRevision_.reset();
    setState(State::nothing());
    return;
  }
  double removed = 0;
  for (const SilenceRange& r : final) removed += r.end - r.start;
  std::vector<std::pair<double, double>> ranges;
  for (const SilenceRange& r : final) ranges.emplace_back(r.start, r.end);
  removeCuts(std::move(ranges), *doc);
  // Read after the removal, so that it names the document with the cuts already in it.
  appliedRevision_ = doc->revision();
  int64_t fillersCut = 0;
  for (const double m : fillerMarks)
    if (std::any_of(final.begin(), final.end(), [m](const SilenceRange& r) { return r.start <= m && m <= r.end; }))
      ++fillersCut;
  // A piece may hold several filler marks, so the difference can fall below zero: one piece with
  // two marks would give -1 and is reported as 0 pauses.
  setState(State::done(std::max<int64_t>(int64_t(final.size()) - fillersCut, 0), removed, fillersCut));
}

void SilenceCutter::removeCuts(std::vector<std::pair<double, double>> ranges, EditorDocument& document) {
  for (auto& r : ranges)
    if (r.first > r.second) std::swap(r.first, r.second);
  // From the end towards the start, so no removal moves a range still to come.
  std::sort(ranges.begin(), ranges.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  if (ranges.empty()) return;
  // The playhead is taken before the edits and moved back by the cuts that end at or before it: at
  // 30, with cuts 5–7 and 20–21, it lands on 27.
  const double p = document.playhead();
  double before = 0;
  for (const auto& r : ranges)
    if (r.second <= p) before += r.second - r.first;
  // The gesture joins the removals into one undo step.
  document.history().beginGesture();
  for (const auto& r : ranges) document.operations().removeRange(r.first, r.second);
  document.history().endGesture();
  // Kept at least one frame before the new end; the outer max gives 0 when the story has become
  // shorter than a frame.
  document.setPlayhead(std::max(0.0, std::min(document.duration() - 1 / document.fps(), p - before)));
}

// ---- Caches

QString SilenceCutter::laneCacheURL(const QString& takeFolder, const EditorAudioLane& lane) {
  // Slashes are flattened so that a lane in a subfolder still gets a single file name directly in
  // .editor.
  QString key = lane.file;
  key.replace(QLatin1Char('/'), QLatin1Char('_'));
  return QDir(takeFolder).filePath(QStringLiteral(".editor/sessizlik-") + key + QStringLiteral(".json"));
}

// Path, size and modification time together make the key, so a video changed on disk no longer
// finds its old analysis. A file that does not exist is still given a key, with zeros for size and
// time.
QString SilenceCutter::videoKey(const EditorEdit::MediaItem& item) {
  const QFileInfo info(item.path);
  QString size = QStringLiteral("0"), modified = QStringLiteral("0");
  if (info.exists()) {
    size = QString::number(info.size());
    if (info.lastModified().isValid()) modified = QString::number(info.lastModified().toSecsSinceEpoch());
  }
  const QString identity = item.path + QLatin1Char('|') + size + QLatin1Char('|') + modified;
  return QString::number(SilenceCut::stableHash(SilenceCut::stableHashStart, identity), 16);
}

QString SilenceCutter::videoCacheURL(const EditorEdit::MediaItem& item, const QString& folder) {
  return QDir(folder).filePath(QStringLiteral(".editor/sessizlik-video-") + videoKey(item) + QStringLiteral(".json"));
}

void SilenceCutter::saveAnalysis(const SilenceCut::Analysis& analysis, const QString& file) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  // QSaveFile replaces the target only on commit, so a failed write leaves the previous cache
  // whole. Failure is not reported; the caller still has its analysis in memory.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return;
  out.write(silencecutjson::encode(analysis));
  (void)out.commit();
}

void SilenceCutter::removeFile(const QString& file) { QFile::remove(file); }

// A file that cannot be opened and one that cannot be decoded both read as no cache. The version
// is not checked here; the analyses compare it themselves.
std::optional<SilenceCut::Analysis> SilenceCutter::readAnalysis(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  auto decoded = silencecutjson::decodeAnalysis(in.readAll());
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

// apply reads preset_ and scope_, so both are set before it; the empty scope drops any clip choice
// and in and out points of an earlier run.
void SilenceCutter::applyWholeTimeline(SilenceCut::Preset preset) {
  setPreset(preset);
  scope_ = {};
  apply();
}

bool SilenceCutter::applyCachedLane(SilenceCut::Preset preset) {
  EditorDocument* doc = doc_.data();
  if (!doc) return false;
  const auto lane = speechLane();
  if (!lane) return false;
  auto cached = readAnalysis(laneCacheURL(doc->takeFolder(), *lane));
  if (!cached) return false;
  analysis_ = std::move(*cached);
  // Set together with the analysis, because apply takes the clock shift from this lane.
  analysedLane_ = lane;
  setUsedTranscript(analysis_->usedTranscript);
  applyWholeTimeline(preset);
  return state_.kind == State::Kind::done;
}

bool SilenceCutter::applyCachedMedia(SilenceCut::Preset preset) {
  EditorDocument* doc = doc_.data();
  if (!doc) return false;
  // The document's own folder comes first, then the one two levels up; the first readable cache
  // wins. Videos already analysed in memory are not read again.
  const QStringList folders{doc->folder(), QDir::cleanPath(doc->folder() + QStringLiteral("/../.."))};
  for (const EditorEdit::MediaItem& item : mediaItems(*doc)) {
    if (mediaAnalyses_.count(item.id)) continue;
    for (const QString& folder : folders) {
      if (auto cached = readAnalysis(videoCacheURL(item, folder))) {
        mediaAnalyses_[item.id] = std::move(*cached);
        break;
      }
    }
  }
  if (mediaAnalyses_.empty()) return false;
  applyWholeTimeline(preset);
  return state_.kind == State::Kind::done;
}

namespace {
SilenceCut::Preset silencePresetOf(int preset) {
  return preset <= 0 ? SilenceCut::Preset::natural : preset == 1 ? SilenceCut::Preset::balanced : SilenceCut::Preset::fast;
}
}  // namespace

// A call for another document is ignored, since the cutter edits only its own; the outcome shows
// in the state alone.
void SilenceCutter::applyCachedLane(EditorDocument& document, int preset) {
  if (&document == doc_.data()) (void)applyCachedLane(silencePresetOf(preset));
}

void SilenceCutter::applyCachedMedia(EditorDocument& document, int preset) {
  if (&document == doc_.data()) (void)applyCachedMedia(silencePresetOf(preset));
}

}  // namespace pellavo
