#include "engine/content/StudioPathPictures.h"

#include "engine/animated/AnimatedMedia.h"
#include "engine/livedata/RemoteImages.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/text/ClockFormat.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/SymbolImages.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace pellavo {

StillImageCache& StillImageCache::shared() {
  static StillImageCache* cache = new StillImageCache;  // read by render threads until the process ends
  return *cache;
}

std::optional<Picture> StillImageCache::picture(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  const QDateTime modified = info.lastModified();
  const int64_t fileSize = info.size();
  {
    std::lock_guard guard(lock_);
    if (auto it = index_.find(path); it != index_.end()) {
      auto entry = *it;
      if (entry->modified == modified && entry->fileSize == fileSize) {
        entries_.splice(entries_.begin(), entries_, entry);
        return entry->picture;
      }
      bytes_ -= entry->bytes;
      entries_.erase(entry);
      index_.erase(it);
    }
  }
  // Decoded outside the lock: other renderers keep drawing meanwhile.
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const Picture picture = SceneRenderer::ciImageFromImage(image);
  const int64_t bytes = int64_t(image.width()) * image.height() * 4;
  std::lock_guard guard(lock_);
  ++decodes_;
  if (auto it = index_.find(path); it != index_.end()) {
    bytes_ -= (*it)->bytes;
    entries_.erase(*it);
    index_.erase(it);
  }
  entries_.push_front(Entry{path, picture, modified, fileSize, bytes});
  index_.insert(path, entries_.begin());
  bytes_ += bytes;
  while (bytes_ > limit_ && entries_.size() > 1) {
    bytes_ -= entries_.back().bytes;
    index_.remove(entries_.back().path);
    entries_.pop_back();
  }
  return picture;
}

int64_t StillImageCache::bytes() const {
  std::lock_guard guard(lock_);
  return bytes_;
}

size_t StillImageCache::size() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

int64_t StillImageCache::decodes() const {
  std::lock_guard guard(lock_);
  return decodes_;
}

void StillImageCache::clear() {
  std::lock_guard guard(lock_);
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}

std::optional<Picture> StudioPathPictures::imageForPath(SceneRenderer& renderer, const QString& givenPath) {
  const auto filled = givenPath.contains(QLatin1String("{{"))
                          ? fillPathTemplate(*renderer.services.liveData, givenPath)
                          : std::optional<QString>(givenPath);
  if (!filled) return std::nullopt;
  const auto kind = renderer.pathKind(*filled);
  // Web pictures never wait: the cache answers what it has and fetches the rest.
  if (kind.remote) return RemoteImages::shared().image(*filled);
  if (kind.video && renderer.replayedClips) {
    // The picture the take showed on air, so that every re-render of the same
    // moment (viewer, export, short) shows the same one.
    // A logged time is that of a picture itself: a millisecond on keeps the
    // loop's rounding from landing on the picture before it.
    const auto logged = renderer.replayedClips->constFind(*filled);
    const double time = logged != renderer.replayedClips->constEnd() ? *logged + 0.001 : renderer.mediaTime;
    return AnimatedMedia::shared().frame(*filled, true, time);
  }
  if (kind.video || kind.gif) {
    // A renderer on a clock of its own renders offline and wants every frame;
    // one that draws placeholders shows a video's poster instead of motion.
    const bool exact = renderer.motionClock.has_value();
    if (kind.video && renderer.placeholders && !exact) return AnimatedMedia::shared().poster(*filled);
    double position = 0;
    auto picture = AnimatedMedia::shared().frame(*filled, exact, renderer.mediaTime, kind.video ? &position : nullptr);
    if (picture && kind.video && !exact && renderer.trackSources) renderer.clipsShown.insert(*filled, position);
    if (picture) return picture;
    // A GIF that is loading or not animated shows its first picture; a video nothing.
    if (kind.video) return std::nullopt;
  }
  return StillImageCache::shared().picture(*filled);
}

namespace {

struct GlyphCache {
  std::mutex lock;
  QHash<QString, Picture> pictures;
};

}  // namespace

std::optional<Picture> StudioPathPictures::symbolImage(const QString& name, double size) {
  static GlyphCache glyphs;
  const double rounded = std::round(size);  // halves away from zero
  const QString key = name + QLatin1Char('|') + QString::number(int64_t(rounded));
  {
    std::lock_guard guard(glyphs.lock);
    if (auto it = glyphs.pictures.constFind(key); it != glyphs.pictures.constEnd()) return *it;
  }
  const int side = int(std::lround(0.8 * rounded));
  const auto bitmap = symbolBitmap(name, side, QColor::fromRgbF(1, 1, 1, 0.4f));
  if (!bitmap) return std::nullopt;
  const Picture picture = Picture::fromImage(*bitmap);
  std::lock_guard guard(glyphs.lock);
  if (glyphs.pictures.size() > 24) glyphs.pictures.clear();
  glyphs.pictures.insert(key, picture);
  return picture;
}

QString StudioPathPictures::clockText(const QString& pattern, const QDateTime& date) {
  return formatClock(pattern, date);
}

int64_t StudioPathPictures::fontGeneration() const { return FontLibrary::generation(); }

}  // namespace pellavo
