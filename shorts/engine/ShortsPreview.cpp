// The chosen candidate, and what the preview plays of it: the same pieces,
// cold open and caption settings a made short gets, without writing anything.

#include "shorts/engine/ShortsCenter.h"
#include "shorts/making/ShortWriters.h"
#include "shorts/engine/ShortsSeats.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorSnapshot.h"
#include "engine/vertical/AutoFramer.h"
#include "editor/silence/SilenceCutter.h"
#include "output/takes/TakeReader.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>
#include <QJsonObject>

#include <algorithm>

namespace pellavo::shorts {

namespace {
constexpr double kWideAspect = 16.0 / 9.0;
}

std::optional<ShortFinder::Candidate> ShortsCenter::selectedCandidate() const {
  if (results.empty()) return std::nullopt;
  if (selected)
    for (const ShortFinder::Candidate& c : results)
      if (c.id == *selected) return c;
  return results.front();
}

ShortsCenter::PreviewPieces ShortsCenter::projectPreviewPieces(const ShortFinder::Candidate& candidate) const {
  using Segment = ShortPreviewModel::Segment;
  PreviewPieces out;
  const EditorDocument* doc = doc_.data();
  if (!doc) return out;
  const auto snap = doc->snapshot();
  if (!snap) return out;
  const bool cold = coldOpen_ && candidate.coldStart && candidate.coldEnd;
  const bool fillers = readSetting(*env_.defaults, keys::editorSilenceFillers);
  // The find run's own analyses, which the cutter does not hold unless it
  // cut silences itself; the cutter's when no run has left any.
  const auto& analyses = mediaAnalyses.empty() ? cutter().mediaAnalyses() : mediaAnalyses;
  const auto video = [&](const EditorSnapshot::Clip& clip) -> std::optional<EditorEdit::MediaItem> {
    if (!clip.media) return std::nullopt;
    auto item = doc->mediaItem(*clip.media);
    if (!item || item->image.value_or(false)) return std::nullopt;
    return item;
  };
  std::vector<Segment>& pieces = out.pieces;
  double cursor = 0;
  if (cold) {
    const double cs = *candidate.coldStart, ce = *candidate.coldEnd;
    for (const EditorSnapshot::Clip& clip : snap->clips) {
      if (!clip.media || !(clip.ds <= cs && cs < clip.de)) continue;
      if (const auto item = video(clip)) {
        const double rate = clip.rate > 0 ? clip.rate : 1;
        const double a = (cs - clip.ds) * rate + clip.a, b = (std::min(clip.de, ce) - clip.ds) * rate + clip.a;
        pieces.push_back(Segment{item->path, a, b, 0, rate});
        cursor = (b - a) / rate;
      }
      break;
    }
  }
  std::optional<EditorEdit::MediaItem>& first = out.first;
  for (const auto& [start, end] : candidate.pieceRanges())
    for (const EditorSnapshot::Clip& clip : snap->clips) {
      if (!(clip.de > start && clip.ds < end)) continue;
      const auto item = video(clip);
      if (!item) continue;
      const double rate = clip.rate > 0 ? clip.rate : 1;
      const double lo = std::max(start, clip.ds), hi = std::min(clip.de, end);
      const double sa = (lo - clip.ds) * rate + clip.a, sb = (hi - clip.ds) * rate + clip.a;
      if (!(sb - sa > 0.2)) continue;
      if (!first) first = item;
      std::vector<std::pair<double, double>> kept;
      const auto analysis = analyses.find(item->id);
      if (cutSilences && analysis != analyses.end()) {
        double c = sa;
        for (const SilenceCut::Span& cut : SilenceCut::cuts(analysis->second, SilenceCut::Preset::balanced, {}, fillers)) {
          if (!(cut.end > sa && cut.start < sb)) continue;
          if (cut.start > c + 0.1) kept.emplace_back(c, cut.start);
          c = std::max(c, cut.end);
        }
        if (sb > c + 0.1) kept.emplace_back(c, sb);
      } else {
        kept.emplace_back(sa, sb);
      }
      for (const auto& [x, y] : kept) {
        pieces.push_back(Segment{item->path, x, y, cursor, rate});
        cursor += (y - x) / rate;
      }
    }
  return out;
}

double ShortsCenter::madeLength(const ShortFinder::Candidate& candidate) const {
  double pieces = 0;
  for (const auto& [a, b] : candidate.pieceRanges()) pieces += b - a;
  EditorDocument* doc = doc_.data();
  if (!doc) return pieces;
  if (!isTake()) {
    // What the preview plays of the project's files, its pauses cut as the made short's are.
    double played = 0;
    for (const ShortPreviewModel::Segment& s : projectPreviewPieces(candidate).pieces)
      played = std::max(played, s.at + (s.b - s.a) / (s.rate > 0 ? s.rate : 1));
    return played > 0 ? played : pieces;
  }
  QString key = candidate.id.toString() + (coldOpen_ ? QStringLiteral("|cold") : QString()) +
                (cutSilences ? QStringLiteral("|cut") : QString());
  for (const auto& [a, b] : candidate.pieceRanges()) key += QStringLiteral("|%1-%2").arg(a).arg(b);
  if (const auto known = madeLengths_.constFind(key); known != madeLengths_.constEnd()) return *known;
  std::optional<TakeShort> request = takeShortRequest(candidate);
  if (!request) return pieces;
  // The record without its face tracks, which frame the short and leave its length as it is.
  const std::unique_ptr<EditorDocument> made =
      ShortPreviewModel::preparedTakeShort(doc->takeFolder(), takeShortInfo(*request, nullptr), doc->libraries(),
                                           *env_.defaults);
  const double length = made ? made->duration() : pieces;
  madeLengths_.insert(key, length);
  return length;
}

void ShortsCenter::loadPreview(ShortPreviewModel& preview, const ShortFinder::Candidate& candidate) {
  EditorDocument* doc = doc_.data();
  if (!doc) return;
  const std::vector<QString> keep = keepCaseWords(fixes);
  const QString language = captionLanguage();
  using Segment = ShortPreviewModel::Segment;
  const bool cold = coldOpen_ && candidate.coldStart && candidate.coldEnd;

  if (isTake()) {
    const TakeReader* reader = doc->reader();
    if (!reader || !reader->manifest().program || reader->manifest().program->file.isEmpty()) return;
    const QString url = QDir(doc->takeFolder()).filePath(reader->manifest().program->file);
    std::vector<Segment> pieces;
    double cursor = 0;
    if (cold) {
      pieces.push_back(Segment{url, *candidate.coldStart, *candidate.coldEnd, 0, 1});
      cursor = *candidate.coldEnd - *candidate.coldStart;
    }
    for (const auto& [start, end] : candidate.pieceRanges()) {
      pieces.push_back(Segment{url, start, end, cursor, 1});
      cursor += end - start;
    }
    // The short is upright, so its preview is too: a 9:16 window of the
    // program over the candidate's thumbnail (16:9 until one is made).
    std::optional<QImage> thumbnail;
    if (const auto it = thumbs.constFind(candidate.id); it != thumbs.constEnd() && !it->isNull()) thumbnail = *it;
    const double aspect =
        thumbnail && thumbnail->height() > 0 ? double(thumbnail->width()) / double(thumbnail->height()) : kWideAspect;
    // Shown as the export draws the made short: the take's scene redrawn
    // from its sources, upright, with the preview's captions in place of
    // the live ones the program file has burnt in.
    std::optional<ShortPreviewModel::Redraw> redraw;
    if (std::optional<TakeShort> request = takeShortRequest(candidate))
      redraw = ShortPreviewModel::Redraw{
          doc->takeFolder(), [request = std::move(*request), folder = doc->takeFolder(), finders = faceFinders] {
            std::unique_ptr<FaceFinder> faces = finders ? finders() : nullptr;
            auto reader = TakeReader::open(folder, false);
            return takeShortInfo(request, reader ? reader->get() : nullptr, faces.get());
          },
          &doc->libraries(), env_.defaults};
    preview.load({std::move(pieces), ShortPreviewModel::Vertical{aspect, thumbnail}, ShortAI::applyFixes(fixes, words),
                  url, language, 0, keep, captionPreset_,
                  std::vector<QString>(candidate.keywords.begin(), candidate.keywords.end()), {}},
                 std::move(redraw));
    return;
  }

  // A project of imported videos.
  const PreviewPieces planned = projectPreviewPieces(candidate);
  std::vector<Segment> pieces = planned.pieces;
  const std::optional<EditorEdit::MediaItem>& first = planned.first;
  const auto& analyses = mediaAnalyses.empty() ? cutter().mediaAnalyses() : mediaAnalyses;
  if (!first) return;
  const double aspect = first->width > 0 && first->height > 0 ? double(first->width) / double(first->height) : 16.0 / 9.0;
  std::optional<QImage> thumbnail;
  if (const auto it = thumbs.constFind(candidate.id); it != thumbs.constEnd()) thumbnail = *it;
  // The words a made short gets, as its writer takes them.
  std::vector<SilenceCut::Span> spoken;
  if (const auto said = mediaWords.find(first->id); said != mediaWords.end()) spoken = said->second;
  else if (const auto analysis = analyses.find(first->id); analysis != analyses.end()) spoken = analysis->second.words;
  const double firstLength = pieces.empty() ? 0 : pieces.front().b - pieces.front().a;
  // The object held up to the camera over the first piece, which the framing follows.
  std::vector<ShortInfo::FaceKey> held;
  if (const auto track = mediaVisual.find(first->id); track != mediaVisual.end() && !pieces.empty()) {
    const double a = pieces.front().a, b = pieces.front().b;
    for (const VisualTrack::Frame& frame : track->second.framesNear(a, b))
      if (a <= frame.t && frame.t <= b)
        if (const auto box = frame.heldObject())
          held.push_back({frame.t, (*box)[0] + (*box)[2] / 2, (*box)[1] + (*box)[3] / 2, (*box)[2], (*box)[3]});
  }
  // The seats are read from the pieces of the first body file, as the made short's layout is.
  std::optional<Segment> firstPiece;
  std::vector<std::pair<double, double>> filePieces;
  for (const Segment& s : pieces)
    if (s.url == first->path) {
      if (!firstPiece) firstPiece = s;
      filePieces.emplace_back(s.a, s.b);
    }
  const std::optional<Segment> shownFirst = pieces.empty() ? std::nullopt : std::optional<Segment>(pieces.front());
  preview.load({std::move(pieces), ShortPreviewModel::Vertical{aspect, thumbnail}, ShortAI::applyFixes(fixes, spoken),
                first->path, language, firstLength, keep, captionPreset_,
                std::vector<QString>(candidate.keywords.begin(), candidate.keywords.end()), std::move(held)});
  if (!firstPiece || !shownFirst) return;
  if (const auto known = groupSeats.constFind(candidate.id); known != groupSeats.constEnd()) {
    preview.showGroup(*known, firstPiece->a, firstPiece->b, aspect);
    return;
  }
  using Seats = std::optional<std::vector<ShortGroup::Seat>>;
  const auto detector = seatDetector;
  const QString file = first->path;
  QFuture<Seats> job = QtConcurrent::run(QThreadPool::globalInstance(), [detector, file, filePieces]() -> Seats {
    return detector ? detector(file, filePieces) : detectGroupSeats(file, filePieces);
  });
  auto* watcher = new QFutureWatcher<Seats>(this);
  QPointer<ShortPreviewModel> shown(&preview);
  const QUuid id = candidate.id;
  const Segment at = *shownFirst, body = *firstPiece;
  connect(watcher, &QFutureWatcher<Seats>::finished, this, [this, watcher, shown, id, at, body, aspect] {
    watcher->deleteLater();
    const Seats seats = watcher->result();
    if (!seats) return;  // not found: nothing cached, the next load tries again
    groupSeats.insert(id, *seats);
    emit changed();
    // Only while the preview still shows this candidate: a later choice is left alone.
    if (!shown || shown->segments().empty()) return;
    const Segment& now = shown->segments().front();
    if (now.url != at.url || now.a != at.a) return;
    shown->showGroup(*seats, body.a, body.b, aspect);
  });
  watcher->setFuture(job);
}

}  // namespace pellavo::shorts
