/*
 * Makes small pictures of a video, one for each time slot, and keeps them in memory. image()
 * answers from the cache, or queues generate() and returns nothing for now; generate() seeks,
 * decodes, reduces, turns and crops the picture, stores it and then reports its key. `lock_`
 * guards the cache, the pending keys, the requested size and the counter. `decoding_` and
 * `maxSize_` have no lock and are used in work run on `queue_`, so new code must reach them the
 * same way.
 */
#include "editor/caches/EditorThumbs.h"

#include "output/takes/TakeReader.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/PictureScaler.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace pellavo {

// Kept from one picture to the next, so that later ones need a seek and not a new open.
struct EditorThumbs::Decoding {
  std::unique_ptr<Demuxer> demuxer;
  std::unique_ptr<Decoder> decoder;
  int stream = -1;
  double start = 0;
  int rotation = 0;
  PictureScaler scaler;
};

// Without a positive aspect `sourceAspect_` is not set here, and configure() then leaves
// `maxSize_` alone.
EditorThumbs::EditorThumbs(const QString& file, int nameSpace, double sourceAspect)
    : file_(file), nameSpace_(nameSpace) {
  if (sourceAspect > 0) sourceAspect_ = sourceAspect;
}

// Each early return leaves `file_` empty, which makes image() answer nothing without queueing
// work.
EditorThumbs::EditorThumbs(const TakeReader& recording) : applyTurn_(false) {
  const auto& manifest = recording.manifest();
  if (!manifest.program) return;
  // The manifest comes from disk: a name that leads out of the take's folder is not followed.
  const QString folder = QDir::cleanPath(recording.folder());
  const QString path = QDir::cleanPath(QDir(folder).filePath(manifest.program->file));
  // The added slash matters: without it "/a/take2/v" would pass as lying inside "/a/take".
  if (!path.startsWith(folder + QLatin1Char('/')) || !QFileInfo(path).isFile()) return;
  file_ = path;
  const double firstFrame = recording.frameTimes().empty() ? 0 : recording.frameTimes().front();
  // pictureTime() adds this to reach the file's own time. A first frame at 12.5, a clock start of
  // 12.0 and a first PTS of 0.25 give 0.25.
  offset_ = firstFrame - manifest.program->encoderClockStart - manifest.program->firstPTS.value_or(0);
}

EditorThumbs::~EditorThumbs() = default;

// Slots are two seconds long: t = 5 falls in slot 2. Rounding down puts t = -1 in slot -1, not in
// slot 0.
int64_t EditorThumbs::keyFor(double t) const {
  return int64_t(nameSpace_) * kNamespaceSpan + int64_t(std::floor(t * 0.5));
}

// Takes the namespace part off again, so the key alone is enough to find the time. A negative
// `offset_` could lead to a time before zero, hence the lower bound.
double EditorThumbs::pictureTime(int64_t key) const {
  return std::max(0.0, double(key - int64_t(nameSpace_) * kNamespaceSpan) * kStep + 1 + offset_);
}

// Repeating the same values keeps the cache. A change empties it, since its pictures were drawn at
// the old size.
void EditorThumbs::configure(const QString& colorSpace, QSize pixelSize) {
  {
    std::lock_guard guard(lock_);
    if (colorSpace == space_ && pixelSize == pixelSize_) return;
    space_ = colorSpace;
    pixelSize_ = pixelSize;
    cache_.clear();
  }
  int w = pixelSize.width(), h = pixelSize.height();
  if (!sourceAspect_ || file_.isEmpty() || w <= 0 || h <= 0) return;
  const double a = *sourceAspect_;
  // The smallest size of the source's aspect that covers the target, because render() fills and
  // crops. At 16:9, a 100 x 100 target gives 178 x 100.
  if (a >= double(w) / h) w = int(std::lround(a * h));
  else h = int(std::lround(w / a));
  queue_.async([this, w, h] { maxSize_ = QSize(w, h); });
}

std::optional<QImage> EditorThumbs::image(double t, std::function<void(int64_t)> onReady) {
  const int64_t key = keyFor(t);
  {
    std::lock_guard guard(lock_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (file_.isEmpty()) return std::nullopt;
    // A key already waiting is not queued twice; the `onReady` of such a repeated call is dropped.
    if (!pending_.insert(key).second) return std::nullopt;
  }
  const double at = pictureTime(key);
  queue_.async([this, key, at, onReady = std::move(onReady)] { generate(key, at, onReady); });
  return std::nullopt;
}

QSize EditorThumbs::decodeSize() {
  return queue_.sync([this] { return maxSize_; });
}

int EditorThumbs::generated() const {
  std::lock_guard guard(lock_);
  return generated_;
}

QSize EditorThumbs::pixelSize() const {
  std::lock_guard guard(lock_);
  return pixelSize_;
}

namespace {

// The picture at or after `at` − 1 s, decoded from the keyframe before `at`.
PixelBufferRef thumbPictureNear(Demuxer& demuxer, Decoder& decoder, int stream, double start,
                                double at) {
  if (!demuxer.seek(start + at, stream)) return nullptr;
  // The seek breaks the stream's continuity, so what the decoder held from the old position must
  // go.
  decoder.reset();
  DecodedOutput out;
  PixelBufferRef last;
  // The limit counts packets of other streams too, and bounds the work when no frame comes near
  // `at`.
  for (int packets = 0; packets < 2000; ++packets) {
    auto next = demuxer.read();
    const bool end = !next || !next->has_value();
    if (end) (void)decoder.decode(nullptr, out);
    else if ((*next)->stream == stream) (void)decoder.decode(&(*next)->packet, out);
    else continue;
    for (const VideoFrame& f : out.video) {
      // Kept as a fallback: near the end of the file no frame may be late enough, and the last one
      // decoded is then used.
      last = f.picture;
      if (f.time - start >= at - 1.0) return f.picture;
    }
    out.clear();
    if (end) break;
  }
  return last;
}

}  // namespace

// On failure the key leaves `pending_`, so a later image() call tries again; `onReady` is not
// called.
void EditorThumbs::generate(int64_t key, double at, const std::function<void(int64_t)>& onReady) {
  const auto fail = [&](const QString& why) {
    logLine(QString::asprintf("[düzenleyici] küçük resim yok (%.2f sn): ", at) + why);
    std::lock_guard guard(lock_);
    pending_.erase(key);
  };
  // Opened on first use and stored only once every step has succeeded, so a failed open is tried
  // afresh by the next job.
  if (!decoding_) {
    auto demuxer = Demuxer::open(file_);
    if (!demuxer) return fail(demuxer.failure().message);
    auto d = std::make_unique<Decoding>();
    d->stream = (*demuxer)->bestStream(MediaKind::video);
    if (d->stream < 0) return fail(QStringLiteral("no video"));
    const StreamInfo& info = (*demuxer)->streams()[size_t(d->stream)];
    auto decoder = Decoder::create(info);
    if (!decoder) return fail(decoder.failure().message);
    d->start = info.start;
    d->rotation = applyTurn_ ? info.rotation : 0;
    d->demuxer = std::move(*demuxer);
    d->decoder = std::move(*decoder);
    decoding_ = std::move(d);
  }
  PixelBufferRef picture = thumbPictureNear(*decoding_->demuxer, *decoding_->decoder, decoding_->stream,
                                            decoding_->start, at);
  if (!picture) return fail(QStringLiteral("no picture"));
  // Reduced to fit the generator's largest size, in the picture's own aspect.
  const int pw = picture->width(), ph = picture->height();
  // The 1.0 prevents enlarging. A 1920 x 1080 picture under a 178 x 100 limit gets s = 0.0926 and
  // becomes 178 x 100.
  const double s = std::min({1.0, double(maxSize_.width()) / pw, double(maxSize_.height()) / ph});
  const int w = std::max(1, int(std::lround(pw * s))), h = std::max(1, int(std::lround(ph * s)));
  QImage reduced;
  if (auto small = PixelBuffer::make(w, h, PixelFormat::bgra); small && decoding_->scaler.scale(*picture, *small,
                                                                                                  PictureScaler::Fit::stretch)) {
    // The inner QImage only borrows the memory of `small`, which ends with this block; the copy
    // owns its pixels.
    reduced = QImage(small->row(0), w, h, small->bytesPerRow(0), QImage::Format_RGB32).copy();
  } else {
    return fail(QStringLiteral("scale failed"));
  }
  if (decoding_->rotation != 0) reduced = reduced.transformed(QTransform().rotate(decoding_->rotation));
  QImage made = render(reduced);
  {
    // Storing and unmarking under one lock means image() cannot find the key neither cached nor
    // pending and queue it again.
    std::lock_guard guard(lock_);
    cache_[key] = std::move(made);
    pending_.erase(key);
    ++generated_;
  }
  // Called after the lock is released, so `onReady` can call image() itself. It runs on `queue_`.
  if (onReady) onReady(key);
}

QImage EditorThumbs::render(const QImage& picture) {
  QSize size;
  {
    std::lock_guard guard(lock_);
    size = pixelSize_;
  }
  const int W = std::max(1, size.width()), H = std::max(1, size.height());
  QImage out(W, H, QImage::Format_RGB32);
  if (out.isNull() || picture.isNull()) return picture;
  out.fill(Qt::black);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The larger ratio fills the target, and centring cuts the excess evenly: 178 x 100 into 100 x
  // 100 gives s = 1 and loses 39 pixels on each side.
  const double s = std::max(double(W) / picture.width(), double(H) / picture.height());
  const QSizeF drawn(picture.width() * s, picture.height() * s);
  p.drawImage(QRectF(QPointF((W - drawn.width()) / 2, (H - drawn.height()) / 2), drawn), picture);
  return out;
}

}  // namespace pellavo
