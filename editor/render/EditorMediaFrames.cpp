// The pictures an edit frame takes from outside its scenes: recorded sources
// read back from the take's per-source files, and imported media, turned
// upright and decoded as stills where the caller supplied no frame.

#include "editor/render/EditorRenderer.h"

#include "output/takes/SeekableSource.h"
#include "output/takes/TakeReader.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/animated/AnimatedVideo.h"

#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cmath>

namespace pellavo {

namespace {
// Process-wide: a count of the library's own work, which benches and tests read.
std::atomic<int64_t> stillCount{0};

// Clockwise quarter turns of a track's preferred transform; none for any other shape.
std::optional<int> quarterTurn(const std::vector<double>& m) {
  // Compares the four linear terms exactly; the offsets m[4] and m[5] play no part. {0, 1, -1, 0,
  // 1080, 0} gives 90. The caller must have checked that the vector is long enough.
  auto is = [&](double a, double b, double c, double d) { return m[0] == a && m[1] == b && m[2] == c && m[3] == d; };
  if (is(0, 1, -1, 0)) return 90;
  if (is(-1, 0, 0, -1)) return 180;
  if (is(0, -1, 1, 0)) return 270;
  return std::nullopt;
}
}  // namespace

// Counts the runs of makeStill, including those that end without a picture; a hit in stillCache_
// does not raise it.
int64_t EditorRenderer::stillsDecoded() { return stillCount.load(); }

// Falls back to the frame as given whenever turning or drawing fails, so a frame that is not null
// never comes back as null.
PixelBufferRef EditorRenderer::orientMediaFrame(const PixelBufferRef& frame,
                                                const std::optional<std::vector<double>>& transform) {
  if (!frame || !transform || transform->size() != 6) return frame;
  const auto& m = *transform;
  if (m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0) return frame;
  if (const auto turn = quarterTurn(m)) {
    if (PixelBufferRef turned = turnedBuffer(frame, *turn); turned && turned != frame) return turned;
  }
  // Any other shape: drawn through the picture transform (y points up there,
  // so the b and c terms change sign).
  Picture image = Picture::fromBuffer(frame).transformed(AffineTransform{m[0], -m[1], -m[2], m[3], 0, 0});
  // The transform can leave the picture at negative coordinates (a 100x50 picture turned a quarter
  // may span -50 to 0 on one axis), so it is moved to the origin, where the buffer starts.
  const RectF e = image.extent();
  image = image.translated(-e.x(), -e.y());
  const int w = int(std::lround(e.width())), h = int(std::lround(e.height()));
  if (w <= 0 || h <= 0) return frame;
  auto p = pool(QStringLiteral("yon-%1x%2").arg(w).arg(h), w, h);
  PixelBufferRef out = p ? p->make() : nullptr;
  if (!out || !ctx_->render(image, *out)) return frame;
  return out;
}

// Starts the set of pictures afresh, which also drops the stills ensureClipMediaFrame added for
// the frame before; it therefore has to run ahead of that method within a frame.
void EditorRenderer::takeMediaFrames(const std::map<QString, PixelBufferRef>& frames) {
  mediaFrames_.clear();
  for (const auto& [key, frame] : frames) {
    const auto item = snap_->mediaForKey(key);
    mediaFrames_[key] = orientMediaFrame(frame, item ? item->transform : std::nullopt);
  }
}

void EditorRenderer::ensureClipMediaFrame(size_t index, const std::optional<QUuid>& media, double source,
                                          double width, double height) {
  if (!media) return;
  const QString key = QStringLiteral("clip:%1").arg(index);
  // The caller's picture wins over a still. An entry holding null counts as present too, so
  // nothing is decoded in its place.
  if (mediaFrames_.count(key)) return;
  const auto item = snap_->mediaItem(*media);
  if (item && item->image.value_or(false)) {
    if (PixelBufferRef p = photo(*item, width, height)) mediaFrames_[key] = p;
    return;
  }
  // A transition partner can be asked for a time before its media begins: a clip starting at 0,
  // wanted 0.2 s ahead of the cut, gives -0.2 and is held at 0.
  if (PixelBufferRef s = still(*media, std::max(source, 0.0), width, height)) mediaFrames_[key] = s;
}

// The scene renderer calls this through its sourceFrames callback. Clip and overlay pictures must
// be in mediaFrames_ by then; for a recorded source, the first number in wanted_ picks the segment
// and the second is what its stream is asked for.
PixelBufferRef EditorRenderer::sourceFrame(const QString& id) {
  if (id == QLatin1String(kProgramSource)) return programFrame();
  if (id.startsWith(QLatin1String("clip:")) || id.startsWith(QLatin1String("ov:"))) {
    const auto it = mediaFrames_.find(id);
    return it == mediaFrames_.end() ? nullptr : it->second;
  }
  const auto it = wanted_.find(id);
  if (it == wanted_.end()) return nullptr;
  SeekableSource* stream = sourceStream(id, it->second[0]);
  return stream ? stream->frame(it->second[1]) : nullptr;
}

// The stream stays owned by streams_ and the caller gets a bare pointer. A failed open is not
// remembered, so the next call tries again.
SeekableSource* EditorRenderer::sourceStream(const QString& id, int64_t segment) {
  auto& bySegment = streams_[id];
  if (const auto kept = bySegment.find(segment); kept != bySegment.end()) return kept->second.get();
  if (segment < 0 || !reader_) return nullptr;
  auto opened = reader_->openStream(id, segment);
  if (!opened) return nullptr;
  return (bySegment[segment] = std::move(*opened)).get();
}

// Keeps up to eight stills, the most recently used last, matched by media, width and a time within
// 0.1 ms. Approximate requests neither read nor fill this cache.
PixelBufferRef EditorRenderer::still(const QUuid& media, double time, double width, double height) {
  const auto item = snap_->mediaItem(media);
  if (!item) return nullptr;
  if (approximateStills) return makeStill(*item, true, time, width, height);
  const int w = int(width);
  for (auto it = stillCache_.begin(); it != stillCache_.end(); ++it) {
    if (it->id == media && std::abs(it->r - time) <= 0.0001 && it->w == w) {
      // Copied first, because the erase ends the life of the entry the iterator points at.
      CachedStill hit = *it;
      stillCache_.erase(it);
      stillCache_.push_back(hit);
      return hit.buffer;
    }
  }
  PixelBufferRef made = makeStill(*item, false, time, width, height);
  if (!made) return nullptr;
  stillCache_.push_back({media, time, w, made});
  if (stillCache_.size() > 8) stillCache_.pop_front();
  return made;
}

// The reader stays in stills_ under the item's id, so further stills of the same item need not
// open the file again.
PixelBufferRef EditorRenderer::makeStill(const EditorEdit::MediaItem& item, bool approximate, double time,
                                         double width, double height) {
  ++stillCount;
  auto& exact = stills_[item.id];
  if (!exact) {
    auto source = VideoSource::open(item.path);
    if (!source) return nullptr;
    exact = std::make_unique<ExactVideo>(item.path, *source);
  }
  // Skimming asks for the picture at its keyframe's reach: the exact reader
  // already reads forward from the nearest keyframe, so both modes share it.
  (void)approximate;
  // Half a millisecond of slack, so that a time rounded to just under a frame's start lands past
  // it.
  const std::optional<Picture> image = exact->frame(time + 0.0005);
  if (!image) return nullptr;
  const RectF e = image->extent();
  double scale = 1;
  // Pictures are shrunk to this limit but not enlarged to it. A 1080x1920 canvas gives 2880, so a
  // 3840x2160 picture is scaled by 0.75 to 2880x1620. With a limit of 0 the scale stays 1.
  const double limit = 1.5 * std::max(width, height);
  if (std::max(e.width(), e.height()) > limit && limit > 0) scale = limit / std::max(e.width(), e.height());
  const Picture placed = (scale < 1 ? image->lanczosScaled(scale) : *image);
  const RectF pe = placed.extent();
  const int w = int(std::lround(pe.width())), h = int(std::lround(pe.height()));
  if (w <= 0 || h <= 0) return nullptr;
  auto p = pool(QStringLiteral("still-%1x%2").arg(w).arg(h), w, h);
  PixelBufferRef out = p ? p->make() : nullptr;
  if (!out || !ctx_->render(placed.translated(-pe.x(), -pe.y()), *out)) return nullptr;
  return out;
}

// Rounds the wanted long side up to one of three steps, so nearby canvas sizes share one cached
// photo: 640x360 wants 960 and gets 1440, 1080x1920 wants 2880 and gets it, 2160x3840 is capped at
// 4096.
int EditorRenderer::photoTier(double width, double height) {
  const double e = std::min(1.5 * std::max(width, height), 4096.0);
  if (int(e) <= 1440) return 1440;
  if (int(e) <= 2880) return 2880;
  return 4096;
}

PixelBufferRef EditorRenderer::photo(const EditorEdit::MediaItem& item, double width, double height) {
  const int tier = photoTier(width, height);
  const QString key = item.id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('|') + QString::number(tier);
  if (const auto kept = photos_.find(key); kept != photos_.end()) return kept->second;
  QImageReader reader(item.path);
  reader.setAutoTransform(true);
  // Knowing the size before decoding lets a large photo be scaled as it is read. The box is
  // square, so a quarter turn by the automatic transform does not change the fit. A photo of
  // unknown size is read in full.
  const QSize size = reader.size();
  if (size.isValid() && std::max(size.width(), size.height()) > tier)
    reader.setScaledSize(size.scaled(tier, tier, Qt::KeepAspectRatio));
  const QImage image = reader.read();
  if (image.isNull()) return nullptr;
  auto p = PixelBufferPool::create(image.width(), image.height(), PixelFormat::bgra);
  PixelBufferRef out = p ? p->make() : nullptr;
  if (!out || !ctx_->render(Picture::fromImage(image), *out)) return nullptr;
  if (photos_.size() > 24) photos_.clear();
  photos_[key] = out;
  return out;
}

}  // namespace pellavo
