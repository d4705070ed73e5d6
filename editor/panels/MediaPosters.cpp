/*
 * Decodes small pictures of media files away from the main thread, for posters and for skimming
 * through a video. mediaPoster answers from a process-wide cache or decodes on the global thread
 * pool, stores the result and reports through onMain. MediaSkimmer keeps one video open between
 * requests and runs one decode at a time on a shared serial queue, remembering just the newest
 * time asked for meanwhile. Its request and cancel belong on the main thread, since the fields
 * they share with the delivery step have no lock.
 */
#include "editor/panels/MediaPosters.h"

#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/PictureScaler.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QTransform>

#include <cmath>
#include <mutex>

namespace pellavo {

namespace {

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& skimQueue() {
  static SerialQueue* queue = new SerialQueue("media-skim");  // shared by every skimmer, lives until exit
  return *queue;
}

// One video opened for decoding single pictures.
struct FrameReader {
  std::unique_ptr<Demuxer> demuxer;
  std::unique_ptr<Decoder> decoder;
  PictureScaler scaler;
  int stream = -1;
  // The stream's own first timestamp. It is added when seeking and taken off frame times, so
  // callers count from zero.
  double start = 0;
  int rotation = 0;

  // Gives null if the file cannot be opened, has no video stream or has no decoder for it.
  static std::unique_ptr<FrameReader> open(const QString& path) {
    auto demuxer = Demuxer::open(path);
    if (!demuxer) return nullptr;
    auto r = std::make_unique<FrameReader>();
    r->stream = (*demuxer)->bestStream(MediaKind::video);
    if (r->stream < 0) return nullptr;
    const StreamInfo& info = (*demuxer)->streams()[size_t(r->stream)];
    auto decoder = Decoder::create(info);
    if (!decoder) return nullptr;
    r->start = info.start;
    r->rotation = info.rotation;
    r->demuxer = std::move(*demuxer);
    r->decoder = std::move(*decoder);
    return r;
  }

  // From the keyframe at or before `at`: the first picture no more than the
  // tolerance before it.
  std::optional<QImage> frame(double at, double size) {
    if (!demuxer->seek(start + at, stream)) return std::nullopt;
    // Drops what the decoder still holds from the previous position, as one reader serves many
    // seeks.
    decoder->reset();
    DecodedOutput out;
    PixelBufferRef picture;
    // The limit of 2000 counts packets of other streams too, so a file that yields no picture
    // cannot keep the loop going.
    for (int packets = 0; packets < 2000 && !picture; ++packets) {
      auto next = demuxer->read();
      const bool end = !next || !next->has_value();
      // At the end of the file a null packet makes the decoder give out the frames it has held
      // back.
      if (end) (void)decoder->decode(nullptr, out);
      else if ((*next)->stream == stream) (void)decoder->decode(&(*next)->packet, out);
      else continue;
      for (const VideoFrame& f : out.video) {
        picture = f.picture;
        if (f.time - start >= at - MediaSkimmer::kTolerance) break;
      }
      out.clear();
      if (end) break;
    }
    if (!picture) return std::nullopt;
    const int pw = picture->width(), ph = picture->height();
    // Fits the picture into a square of the given size without enlarging it: 1920 x 1080 at 320
    // gives a factor of 1/6 and 320 x 180.
    const double s = std::min({1.0, size / pw, size / ph});
    const int w = std::max(1, int(std::lround(pw * s))), h = std::max(1, int(std::lround(ph * s)));
    auto small = PixelBuffer::make(w, h, PixelFormat::bgra);
    if (!small || !scaler.scale(*picture, *small, PictureScaler::Fit::stretch)) return std::nullopt;
    // The inner QImage only borrows the pixel buffer's memory, which goes when this function
    // returns, so a deep copy is needed.
    QImage image = QImage(small->row(0), w, h, small->bytesPerRow(0), QImage::Format_RGB32).copy();
    if (rotation != 0) image = image.transformed(QTransform().rotate(rotation));
    return image;
  }
};

// Pool threads insert while other threads look up, so the pictures are touched only under the
// lock.
struct PosterCache {
  std::mutex lock;
  QHash<QString, QImage> pictures;
};

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
PosterCache& posterCache() {
  static PosterCache* cache = new PosterCache;  // process-wide, lives until exit
  return *cache;
}

// The modification time is part of the key, so a file changed on disk misses its old poster. The
// size is cut to a whole number: 160.7 and 160 share an entry.
QString posterKey(const EditorEdit::MediaItem& item, double size) {
  const QDateTime modified = QFileInfo(item.path).lastModified();
  return item.id.toString() + QLatin1Char('|') + QString::number(modified.toMSecsSinceEpoch()) + QLatin1Char('|') +
         QString::number(int64_t(size));
}

}  // namespace

std::optional<QImage> imageThumbnail(const QString& path, double size) {
  // Converting an infinite or NaN size to int would be undefined.
  if (!std::isfinite(size)) return std::nullopt;
  const int side = std::max(16, int(size));
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize full = reader.size();
  if (full.isValid()) {
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) full.transpose();
    reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatio));
  }
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Covers files whose size the reader could not tell in advance, which are read in full and
  // shrunk here.
  if (std::max(image.width(), image.height()) > side)
    image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

std::optional<QImage> videoPosterFrame(const QString& path, double size, double time) {
  auto reader = FrameReader::open(path);
  if (!reader) return std::nullopt;
  return reader->frame(time, size);
}

// A tenth of the way in, but no later than one second: 4 s gives 0.4 and 30 s gives 1.0.
double posterTime(double duration) { return std::min(0.1 * duration, 1.0); }

std::optional<QImage> cachedPoster(const EditorEdit::MediaItem& item, double size) {
  PosterCache& cache = posterCache();
  std::lock_guard guard(cache.lock);
  const auto it = cache.pictures.constFind(posterKey(item, size));
  if (it == cache.pictures.constEnd()) return std::nullopt;
  return *it;
}

// A cached poster calls done before this returns; otherwise done runs later through onMain. A
// failed decode passes nullopt and is not cached, so the next call tries again.
void mediaPoster(const EditorEdit::MediaItem& item, double size, std::function<void(std::optional<QImage>)> done) {
  if (auto cached = cachedPoster(item, size)) {
    done(std::move(cached));
    return;
  }
  QThreadPool::globalInstance()->start([item, size, done = std::move(done)] {
    std::optional<QImage> picture = item.image.value_or(false) ? imageThumbnail(item.path, size)
                                                                : videoPosterFrame(item.path, size, posterTime(item.duration));
    if (picture) {
      PosterCache& cache = posterCache();
      std::lock_guard guard(cache.lock);
      cache.pictures.insert(posterKey(item, size), *picture);
    }
    onMain([done, picture = std::move(picture)] { done(picture); });
  });
}

// Shared by the skimmer and its queued jobs, so a running decode keeps its reader if the skimmer
// is destroyed.
struct MediaSkimmer::Decoding {
  std::mutex lock;
  std::unique_ptr<FrameReader> reader;
  // Set even when opening fails, so a broken file is not opened again for each request.
  bool opened = false;
};

MediaSkimmer::MediaSkimmer(QString path, double size, QObject* parent)
    : QObject(parent), path_(std::move(path)), size_(size), decoding_(std::make_shared<Decoding>()) {}

MediaSkimmer::~MediaSkimmer() = default;

void MediaSkimmer::request(double t) {
  want_ = t;
  // The time waits in want_ and replaces an older one: if 1.5 and then 2.0 arrive while 1.0
  // decodes, 2.0 comes next and 1.5 is skipped.
  if (busy_) return;
  want_.reset();
  start(t);
}

void MediaSkimmer::cancel() {
  want_.reset();
  // busy_ stays set until that decode reports back, so a request made after the cancel still waits
  // its turn.
  ++generation_;  // a decode under way delivers nothing
}

void MediaSkimmer::start(double t) {
  busy_ = true;
  ++decodes_;
  last_ = t;
  // Compared again on delivery; a cancel in between makes the numbers differ and the picture is
  // dropped.
  const uint64_t generation = generation_;
  QPointer<MediaSkimmer> self(this);
  skimQueue().async([self, decoding = decoding_, path = path_, size = size_, t, generation] {
    std::optional<QImage> picture;
    {
      std::lock_guard guard(decoding->lock);
      if (!decoding->opened) {
        decoding->opened = true;
        decoding->reader = FrameReader::open(path);
      }
      if (decoding->reader) picture = decoding->reader->frame(t, size);
    }
    onMain([self, picture = std::move(picture), generation] {
      if (!self) return;
      self->busy_ = false;
      if (picture && generation == self->generation_ && self->onImage) self->onImage(*picture);
      // onImage may have destroyed the skimmer, so the pointer is tested a second time.
      if (!self) return;
      // Reached after a failed or cancelled decode as well, so a waiting request is still served.
      if (self->want_) {
        const double next = *self->want_;
        self->want_.reset();
        self->start(next);
      } else {
        emit self->idle();
      }
    });
  });
}

}  // namespace pellavo
