// The candidates' thumbnails with their faces, grabbed side by side at the
// end of a run, and the poster frame of the recording.

#include "platform/MainThread.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/preview/ShortsFaces.h"
#include "shorts/passes/FrameGrabber.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

namespace pellavo::shorts {

namespace {

constexpr int kThumbSide = 480;
constexpr int kPosterSide = 960;

}  // namespace

std::optional<QImage> ShortsCenter::grabFrame(const QString& video, double time, int side) {
  const std::unique_ptr<FrameGrabber> grabber = FrameGrabber::open(video);
  if (!grabber) return std::nullopt;
  return grabber->grab(time, side, side);
}

std::optional<ShortsCenter::Thumb> ShortsCenter::grabThumbnail(const QString& video, double time) {
  std::optional<QImage> picture = grabFrame(video, time, kThumbSide);
  if (!picture) return std::nullopt;
  Thumb thumb{*picture, faceBox(picture)};
  return thumb;
}

QCoro::Task<> ShortsCenter::makeThumbnails() {
  QPointer<ShortsCenter> self(this);
  if (!doc_) co_return;
  std::vector<ThumbSource> sources;
  for (const ShortFinder::Candidate& c : results)
    if (auto source = thumbnailSource(c)) sources.push_back(std::move(*source));
  const size_t n = sources.size();
  // The grabs run side by side on the pool; they are taken in order, so the
  // thumbnails and the progress arrive as one grab after the other would.
  std::vector<QFuture<std::optional<Thumb>>> grabs;
  grabs.reserve(n);
  for (const ThumbSource& source : sources)
    grabs.push_back(QtConcurrent::run(QThreadPool::globalInstance(),
                                      [source] { return grabThumbnail(source.video, source.time); }));
  for (size_t i = 0; i < n; ++i) {
    const ThumbSource& source = sources[i];
    const std::optional<Thumb> thumb = co_await grabs[i];
    if (!self) co_return;
    if (thumb) {
      thumbs.insert(source.id, thumb->img);
      if (thumb->face) faceBoxes.insert(source.id, *thumb->face);
    }
    live.fraction = double(i + 1) / double(n);
    live.detail = QStringLiteral("%1/%2").arg(i + 1).arg(n);
    emit changed();
  }
}

void ShortsCenter::loadPoster() {
  if (poster || posterLoading_ || !doc_) return;
  const std::optional<PosterRequest> request = posterRequest();
  if (!request) return;
  // One grab at a time: binds while it works start none of their own.
  posterLoading_ = true;
  QPointer<ShortsCenter> self(this);
  QThreadPool::globalInstance()->start([self, request = *request] {
    std::optional<QImage> picture = grabFrame(request.video, request.time, kPosterSide);
    const double cx = picture ? faceCenterX(picture).value_or(0.5) : 0.5;
    onMain([self, picture, cx, aspect = request.aspect] {
      if (!self) return;
      self->posterLoading_ = false;
      if (!picture) return;
      self->poster = ShortsPoster{*picture, cx, aspect};
      emit self->changed();
    });
  });
}

}  // namespace pellavo::shorts
