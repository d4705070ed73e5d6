/*
 * Turns loaded web pictures into QImages reduced for drawing and keeps them by address. image()
 * looks in the cache, then asks RemoteImages, converts and scales what has arrived, and stores the
 * result. Failures are not stored, so a picture that is still missing is asked for again on the
 * next call.
 */
#include "kits/overlays/pagekit/PagePics.h"

#include "engine/livedata/RemoteImages.h"

#include <QHash>

#include <cmath>
#include <mutex>

namespace pellavo::PagePics {

namespace {

// Process-wide: a lock over process-wide state named on its own line of this list.
std::mutex& lock() {
  static std::mutex m;
  return m;
}

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
QHash<QString, QImage>& cache() {
  static auto* c = new QHash<QString, QImage>;
  return *c;
}

std::optional<QImage> toImage(const Picture& picture) {
  const PixelBufferRef buffer = picture.buffer();
  if (!buffer || buffer->format() != PixelFormat::bgra) return std::nullopt;
  // This QImage only borrows the buffer's memory; the copy lets the result outlive it.
  const QImage view(buffer->plane(0), buffer->width(), buffer->height(), buffer->bytesPerRow(0),
                    QImage::Format_ARGB32_Premultiplied);
  return view.copy();
}

}  // namespace

std::optional<QImage> image(const QString& address, double side) {
  if (address.isEmpty()) return std::nullopt;
  {
    std::lock_guard guard(lock());
    if (auto it = cache().constFind(address); it != cache().constEnd()) return *it;
  }
  const std::optional<Picture> arrived = RemoteImages::shared().image(address);
  if (!arrived) return std::nullopt;
  std::optional<QImage> full = toImage(*arrived);
  if (!full || full->isNull() || full->width() <= 0 || full->height() <= 0) return std::nullopt;
  QImage reduced = *full;
  const double shorter = std::min(full->width(), full->height());
  // Only shrinks, measured on the shorter side: 400 × 200 with side 50 becomes 100 × 50.
  if (std::isfinite(side) && side >= 1 && shorter > side) {
    const double s = side / shorter;
    reduced = full->scaled(std::max(1, int(std::lround(full->width() * s))),
                           std::max(1, int(std::lround(full->height() * s))), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
  }
  reduced = reduced.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Fetching and scaling run without the lock, so a slow picture does not hold up other callers.
  std::lock_guard guard(lock());
  if (cache().size() > 300) cache().clear();
  cache().insert(address, reduced);
  return reduced;
}

void clear() {
  std::lock_guard guard(lock());
  cache().clear();
}

}  // namespace pellavo::PagePics
