// Making shorts: a chosen candidate written as a short's folder on a worker
// (a take's record, or a project of media pieces), recorded as made and
// opened in the editor on request; and making all listed candidates.

#include "editor/document/EditorDocument.h"
#include "output/takes/TakeReader.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/making/ShortTitle.h"
#include "shorts/making/ShortWriters.h"
#include "engine/vertical/AutoFramer.h"
#include "support/Defaults.h"

#include <QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

namespace pellavo::shorts {

namespace {

// Carries a candidate from the results to a written folder. make gathers everything the job needs
// on the center's side, either as a TakeShort or as a ProjectShort built from projectPieces, and a
// pool worker writes it from copies. finishMaking then moves the id from making to made; those two
// containers keep a candidate from being made twice and feed the numbering. openInEditor reuses a
// folder that is already made, while makeAll sends the list through make one candidate at a time.
QString presetName(EditorEdit::CaptionStyle::Preset preset) {
  switch (preset) {
    case EditorEdit::CaptionStyle::Preset::classic: return QStringLiteral("classic");
    case EditorEdit::CaptionStyle::Preset::bold: return QStringLiteral("bold");
    case EditorEdit::CaptionStyle::Preset::clean: return QStringLiteral("clean");
    case EditorEdit::CaptionStyle::Preset::box: return QStringLiteral("box");
  }
  return QStringLiteral("classic");
}

// Normal speed is expressed as no value, so a piece carries a rate only when it differs from 1.
std::optional<double> rateOf(const EditorClip& clip) {
  if (clip.rate == 1.0) return std::nullopt;
  return clip.rate;
}

// QUuid prints lower case, so lookups in request.subjects must use this same upper-case form.
QString mediaKey(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// The words said within the ranges, which the short's captions show.
std::vector<SilenceCut::Span> saidWithin(const std::vector<SilenceCut::Span>& words,
                                         const std::vector<std::pair<double, double>>& ranges) {
  std::vector<SilenceCut::Span> out;
  // A word that only partly overlaps counts, one that merely touches does not: for the range 10 to
  // 12, a word from 9.8 to 10.1 is kept and one from 9.5 to 10 is left out. Each word is added
  // once, even if several ranges cover it.
  for (const SilenceCut::Span& w : words)
    if (std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return w.end > r.first && w.start < r.second; }))
      out.push_back(w);
  return out;
}

// The cold stretch is appended last although it plays first; saidWithin follows the order of the
// words, so the order of ranges doesn't matter.
std::vector<std::pair<double, double>> playedRanges(const ShortFinder::Candidate& c) {
  std::vector<std::pair<double, double>> ranges = c.pieceRanges();
  if (c.coldStart && c.coldEnd) ranges.emplace_back(*c.coldStart, *c.coldEnd);
  return ranges;
}

}  // namespace

// Translates timeline ranges into stretches of the media files, the cold open first and then the
// body in range order. The result is empty when the document is gone or no movie clip lies under
// the candidate; make then writes nothing.
std::vector<ShortPiece> ShortsCenter::projectPieces(const ShortFinder::Candidate& candidate) const {
  std::vector<ShortPiece> pieces;
  const EditorDocument* doc = doc_.data();
  if (!doc) return pieces;
  std::vector<const EditorClip*> clips;
  for (const EditorClip& clip : doc->timeline().clips)
    if (clip.media) clips.push_back(&clip);
  const auto movie = [&](const EditorClip& clip) -> std::optional<EditorEdit::MediaItem> {
    auto item = doc->mediaItem(*clip.media);
    // Stills yield no piece; an item without the image flag counts as a movie.
    if (!item || item->image.value_or(false)) return std::nullopt;
    return item;
  };
  if (coldOpen_ && candidate.coldStart && candidate.coldEnd) {
    const double start = *candidate.coldStart, end = *candidate.coldEnd;
    // The cold open comes from the one clip playing at its start and ends with that clip at the
    // latest. With ds 10, de 20, rate 2 and a 5, a stretch from 18 to 23 becomes 21 to 25 in the
    // file.
    const auto first =
        std::find_if(clips.begin(), clips.end(), [&](const EditorClip* c) { return c->ds <= start && start < c->de; });
    if (first != clips.end())
      if (const auto item = movie(**first)) {
        const EditorClip& c = **first;
        pieces.push_back({*item, (start - c.ds) * c.rate + c.a, (std::min(c.de, end) - c.ds) * c.rate + c.a, rateOf(c)});
      }
  }
  for (const auto& [start, end] : candidate.pieceRanges())
    for (const EditorClip* c : clips) {
      if (!(c->de > start && c->ds < end)) continue;
      const auto item = movie(*c);
      if (!item) continue;
      const double lo = std::max(start, c->ds), hi = std::min(c->de, end);
      // Slivers of a clip under a range are no piece of their own.
      if (hi - lo > 0.2) pieces.push_back({*item, (lo - c->ds) * c->rate + c->a, (hi - c->ds) * c->rate + c->a, rateOf(*c)});
    }
  return pieces;
}

// Collects the settings of a take's short as values, so that a worker can use them without the
// center. The preview and madeLength build on the same request, which keeps them in line with what
// make writes. The number is left for make to set.
std::optional<TakeShort> ShortsCenter::takeShortRequest(const ShortFinder::Candidate& candidate) const {
  const EditorDocument* doc = doc_.data();
  if (!doc || !doc->reader()) return std::nullopt;
  TakeShort request;
  request.recordingFolder = doc->takeFolder();
  request.clockStart = doc->clockStart();
  request.candidate = candidate;
  request.words = ShortAI::applyFixes(fixes, words);
  // Replaces the candidate's own hook line; the text is empty when opening titles are turned off.
  request.candidate.hookLine = openingTitleFor(candidate);
  request.language = captionLanguage();
  request.keepCase = keepCaseWords(fixes);
  request.coldOpen = coldOpen_;
  request.captionPreset = presetName(captionPreset_);
  if (cutSilences) request.silence = SilenceCut::rawValue(SilenceCut::Preset::balanced);
  return request;
}

QString ShortsCenter::openingTitleFor(const ShortFinder::Candidate& candidate) const {
  if (!openingTitle_) return {};
  // The words of the stretch the short plays, as heard and as corrected.
  std::vector<SilenceCut::Span> heard;
  std::vector<std::pair<double, double>> ranges;
  if (isTake()) {
    heard = words;
    ranges = playedRanges(candidate);
  } else {
    const std::vector<ShortPiece> pieces = projectPieces(candidate);
    if (!pieces.empty())
      if (const auto spoken = mediaWords.find(pieces.front().media.id); spoken != mediaWords.end()) heard = spoken->second;
    // A project's words are timed inside their media file, so the ranges must be the pieces' file
    // times, not the timeline times used for a take.
    for (const ShortPiece& p : pieces) ranges.emplace_back(p.a, p.b);
  }
  return shortOpeningTitle(candidate,
                           {saidWithin(heard, ranges), saidWithin(ShortAI::applyFixes(fixes, heard), ranges)});
}

void ShortsCenter::openInEditor(const ShortFinder::Candidate& candidate) {
  if (const auto it = made.constFind(candidate.id); it != made.constEnd()) {
    if (openFolder) openFolder(*it);
    return;
  }
  (void)make(candidate, true);
}

// The candidate is taken by value because the coroutine outlives the caller's reference. All
// members the job needs are read before the co_await; afterwards only locals are used until self
// has been checked.
QCoro::Task<> ShortsCenter::make(ShortFinder::Candidate candidate, bool open) {
  QPointer<ShortsCenter> self(this);
  EditorDocument* doc = doc_.data();
  if (!doc || making.contains(candidate.id) || made.contains(candidate.id)) co_return;

  // Makes still running count too: two started together must not share a number (and so a folder).
  const int number = int(existing.size()) + int(making.size()) + 1;
  const std::optional<SilenceCut::Preset> silence =
      cutSilences ? std::optional(SilenceCut::Preset::balanced) : std::nullopt;
  const QString language = captionLanguage();
  const std::vector<QString> keepCase = keepCaseWords(fixes);
  const QString preset = presetName(captionPreset_);
  ShortFinder::Candidate copy = candidate;
  copy.hookLine.clear();
  const QString base = doc->takeFolder();
  const auto finders = faceFinders;
  // Called on the worker, so each job creates a face finder of its own; without a factory it gets
  // none.
  const auto finder = [finders]() -> std::unique_ptr<FaceFinder> { return finders ? finders() : nullptr; };

  std::optional<QString> folder;
  if (isTake()) {
    std::optional<TakeShort> request = takeShortRequest(candidate);
    if (!request) co_return;
    // Comes after the last early return of this branch, because only finishMaking takes the id out
    // again. No co_await lies between counting the number and this insert, so a second make
    // already sees this one.
    making.insert(candidate.id);
    emit changed();
    request->number = number;
    // The worker reads the take on its own: the document's reader may go
    // with its window while the short is written.
    const QString takeFolder = doc->reader()->folder();
    QFuture<QString> written = QtConcurrent::run(QThreadPool::globalInstance(), [request = *request, takeFolder, finder] {
      auto reader = TakeReader::open(takeFolder, false);
      const std::unique_ptr<FaceFinder> faces = finder();
      return writeTakeShort(request, reader ? reader->get() : nullptr, faces.get());
    });
    folder = co_await written;
  } else {
    std::vector<ShortPiece> pieces = projectPieces(candidate);
    if (pieces.empty()) co_return;
    making.insert(candidate.id);
    emit changed();
    ProjectShort request;
    request.recordingFolder = base;
    request.pieces = pieces;
    request.candidate = copy;
    if (const auto spoken = mediaWords.find(pieces.front().media.id); spoken != mediaWords.end())
      request.words = ShortAI::applyFixes(fixes, spoken->second);
    request.candidate.hookLine = openingTitleFor(candidate);
    request.fps = doc->fps();
    request.number = number;
    request.silence = silence;
    request.language = language;
    request.keepCase = keepCase;
    request.punchIn = punchIn_;
    request.captionPreset = preset;
    for (const ShortPiece& p : pieces) {
      const auto track = mediaVisual.find(p.media.id);
      if (track == mediaVisual.end()) continue;
      // Frames are fetched with half a second to spare, then held strictly to the piece by the
      // test below.
      for (const VisualTrack::Frame& frame : track->second.framesNear(p.a - 0.5, p.b + 0.5)) {
        if (frame.t < p.a || frame.t > p.b) continue;
        if (const auto held = frame.heldObject()) {
          const auto& [x, y, w, h] = *held;
          // The box is given by its corner and stored by its centre: x 0.2 with w 0.4 becomes 0.4.
          // Times stay those of the media file.
          request.subjects[mediaKey(p.media.id)].push_back({frame.t, x + w / 2, y + h / 2, w, h});
        }
      }
    }
    QFuture<std::optional<QString>> written = QtConcurrent::run(QThreadPool::globalInstance(), [request, finder] {
      const std::unique_ptr<FaceFinder> faces = finder();
      return writeProject(request, faces.get());
    });
    folder = co_await written;
  }
  // The worker finishes its writing even if the center is gone; only the bookkeeping is skipped.
  if (!self) co_return;
  finishMaking(candidate, folder, base, open);
}

// Without a folder the id leaves making but never enters made, so the candidate can be tried
// again.
void ShortsCenter::finishMaking(const ShortFinder::Candidate& candidate, const std::optional<QString>& folder,
                                const QString& baseFolder, bool open) {
  making.remove(candidate.id);
  if (!folder) {
    emit changed();
    return;
  }
  if (usedEngine != ShortEngine::device) ShortTaste::record(candidate, std::nullopt, *env_.defaults, env_.arguments);
  made.insert(candidate.id, *folder);
  // Listed anew so that the next number counts this short among the existing ones, now that it has
  // left making.
  existing = ShortInfo::list(baseFolder);
  emit changed();
  if (open) {
    if (openFolder) openFolder(*folder);
  }
}

// creatingAll turns repeated calls away until makeEach has gone through the list and cleared it.
void ShortsCenter::makeAll() {
  if (creatingAll) return;
  creatingAll = true;
  emit changed();
  (void)makeEach();
}

QCoro::Task<> ShortsCenter::makeEach() {
  QPointer<ShortsCenter> self(this);
  // A copy, since results may be replaced while a make is awaited.
  const std::vector<ShortFinder::Candidate> list = results;
  for (const ShortFinder::Candidate& c : list) {
    if (!self) co_return;
    // Awaiting each make keeps the loop to one short at a time. made is looked up afresh on each
    // pass, so a short finished in the meantime by another call is skipped.
    if (!made.contains(c.id)) co_await make(c, false);
  }
  if (!self) co_return;
  creatingAll = false;
  emit changed();
}

}  // namespace pellavo::shorts
