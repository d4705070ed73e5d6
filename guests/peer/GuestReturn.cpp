#include "guests/peer/GuestReturn.h"

#include "guests/model/GuestCard.h"
#include "guests/peer/GuestPeer.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/frames/FrameStore.h"

#include <QPainter>

#include <utility>

namespace pellavo {

namespace {

QImage wrap(PixelBuffer& buffer) {
  return QImage(buffer.plane(0), buffer.width(), buffer.height(), buffer.bytesPerRow(0),
                QImage::Format_ARGB32_Premultiplied);
}

QImage wrapConst(const PixelBuffer& buffer) {
  return QImage(buffer.plane(0), buffer.width(), buffer.height(), buffer.bytesPerRow(0),
                buffer.isOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
}

// Fills `target` (top-left coordinates) with the picture, aspect kept, the
// overflow cropped around the centre.
void drawFilled(QPainter& p, const QImage& picture, const QRectF& target) {
  if (picture.width() <= 0 || picture.height() <= 0) return;
  const double scale = std::max(target.width() / picture.width(), target.height() / picture.height());
  const QSizeF shown(target.width() / scale, target.height() / scale);
  const QRectF source((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2, shown.width(),
                      shown.height());
  p.drawImage(target, picture, source);
}

// The part of the picture that fills a target of `size` with its aspect kept.
QRect filledPart(const QImage& picture, QSizeF size) {
  const double scale = std::max(size.width() / picture.width(), size.height() / picture.height());
  const QSizeF shown(size.width() / scale, size.height() / scale);
  return QRectF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2, shown.width(),
                shown.height())
      .toAlignedRect()
      .intersected(picture.rect());
}

QRectF topLeft(const QRectF& r) {
  return QRectF(r.x(), GuestReturn::kHeight - r.y() - r.height(), r.width(), r.height());
}

}  // namespace

GuestReturn::GuestReturn(FrameStore& frames)
    : frames_(frames), queue_(std::make_unique<SerialQueue>("guest-return")),
      pool_(PixelBufferPool::create(kWidth, kHeight, PixelFormat::bgra)) {}

GuestReturn::~GuestReturn() { clear(); }

void GuestReturn::setJobs(QList<Job> jobs) {
  const bool any = !jobs.isEmpty();
  // Cards are drawn here, on the caller's (main) thread: text drawing stays
  // off the feed's queue.
  QHash<QString, QImage> cards;
  {
    std::lock_guard guard(lock_);
    cards = drawn_;
  }
  for (const Job& job : jobs)
    for (const Tile& tile : job.tiles) {
      const QString key = tile.name + QLatin1Char('|') + tile.initial;
      if (cards.contains(key)) continue;
      QImage card = guestCard(tile.name, {}, false, kWidth, kHeight).value_or(QImage());
      if (card.isNull()) {
        card = QImage(kWidth, kHeight, QImage::Format_RGB32);
        card.fill(Qt::black);
      }
      cards.insert(key, card.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
  {
    std::lock_guard guard(lock_);
    std::swap(jobs_, jobs);  // the orders let go of land here, on the caller's thread
    drawn_ = any ? std::move(cards) : QHash<QString, QImage>{};
  }
  {
    std::lock_guard guard(scaledLock_);
    scaled_.clear();
  }
  queue_->async([this, any] { applyJobs(any); });
}

void GuestReturn::clear() {
  setJobs({});
  queue_->sync([] {});
}

QList<GuestReturn::Job> GuestReturn::jobs() const {
  std::lock_guard guard(lock_);
  return jobs_;
}

bool GuestReturn::busy() const {
  std::lock_guard guard(lock_);
  return !jobs_.isEmpty();
}

bool GuestReturn::running() const {
  return queue_->sync([this] { return timer_.has_value(); });
}

void GuestReturn::applyJobs(bool any) {
  if (any && !timer_) {
    timer_ = queue_->every(kInterval, [this] { tick(); });
    tick();
  } else if (!any && timer_) {
    queue_->cancel(*timer_);
    timer_.reset();
  }
}

QList<QRectF> GuestReturn::tileRects(int n) {
  if (n <= 0) return {};
  if (n == 1) return {QRectF(0, 0, kWidth, kHeight)};
  if (n == 2) return {QRectF(0, 0, 318, 360), QRectF(322, 0, 318, 360)};
  const int c = n < 5 ? 2 : 3;
  const double w = (kWidth - 4.0 * (c - 1)) / c;
  QList<QRectF> rects;
  for (int i = 0; i < n; ++i) {
    const int row = i / c;
    const int col = i % c;
    double x = col * (w + 4);
    if (row == 1) {
      const int k = n - c;
      x += (kWidth - k * w - (k - 1) * 4.0) / 2;
    }
    const double y = kHeight - 178.0 * (row + 1) - 4.0 * row;
    rects.append(QRectF(x, y, w, 178));
  }
  return rects;
}

std::shared_ptr<PixelBuffer> GuestReturn::programPicture() {
  const double now = MediaClock::now();
  PixelBufferRef source;
  if (const auto vcam = frames_.latest(QStringLiteral("__vcam__")); vcam && now - vcam->time < kVcamFresh)
    source = vcam->buffer;
  else if (const auto program = frames_.latest(QStringLiteral("__program__"));
           program && now - program->time < kProgramFresh)
    source = program->buffer;
  if (!source || source->format() != PixelFormat::bgra || !pool_) return nullptr;
  PixelBufferRef out = pool_->make();
  if (!out) return nullptr;
  QImage canvas = wrap(*out);
  canvas.fill(Qt::black);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  drawFilled(p, wrapConst(*source), QRectF(0, 0, kWidth, kHeight));
  p.end();
  out->setOpaque(true);
  return out;
}

QImage GuestReturn::tileCard(const Tile& tile) {
  const QString key = tile.name + QLatin1Char('|') + tile.initial;
  std::lock_guard guard(lock_);
  if (const auto it = drawn_.constFind(key); it != drawn_.constEnd()) return *it;
  QImage black(kWidth, kHeight, QImage::Format_RGB32);
  black.fill(Qt::black);
  return black;
}

QImage GuestReturn::scaled(const QString& key, uint64_t serial, const QImage& picture, QRect part, QSize size) {
  {
    std::lock_guard guard(scaledLock_);
    if (const auto it = scaled_.constFind(key); it != scaled_.constEnd() && it->serial == serial) return it->image;
  }
  // The part is read in place; the scaled result is the entry's own, so it
  // never points into a buffer the pool hands out again.
  part = part.intersected(picture.rect());
  if (part.isEmpty()) return {};
  const QImage view(picture.constBits() + static_cast<ptrdiff_t>(part.y()) * picture.bytesPerLine() + part.x() * 4,
                    part.width(), part.height(), picture.bytesPerLine(), picture.format());
  // A camera shrinks four times and more into a tile: samples at twice the
  // tile's size, then averaged, cost a fraction of averaging every pixel.
  const QSize twice = size * 2;
  const QImage sampled = part.width() > twice.width() && part.height() > twice.height()
                             ? view.scaled(twice, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             : view;
  QImage image = sampled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::lock_guard guard(scaledLock_);
  // Sources come and go with the stage; a bounded cache forgets them.
  if (scaled_.size() > 64) scaled_.clear();
  scaled_.insert(key, {serial, image});
  return image;
}

std::shared_ptr<PixelBuffer> GuestReturn::renderTiles(const QList<Tile>& tiles) {
  if (!pool_) return nullptr;
  PixelBufferRef out = pool_->make();
  if (!out) return nullptr;
  QImage canvas = wrap(*out);
  canvas.fill(QColor::fromRgbF(0.07f, 0.07f, 0.08f));
  QPainter p(&canvas);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QList<QRectF> rects = tileRects(static_cast<int>(tiles.size()));
  const double now = MediaClock::now();
  for (qsizetype i = 0; i < tiles.size() && i < rects.size(); ++i) {
    const QRectF target = topLeft(rects[i]);
    std::optional<FrameStore::Frame> frame;
    if (!tiles[i].source.isEmpty()) frame = frames_.latest(tiles[i].source);
    const QSize size = target.size().toSize();
    if (size.isEmpty()) continue;
    const QString key = QStringLiteral("%1x%2|").arg(size.width()).arg(size.height());
    if (frame && frame->buffer && now - frame->time < kTileFresh && frame->buffer->format() == PixelFormat::bgra) {
      const QImage picture = wrapConst(*frame->buffer);
      if (picture.width() <= 0 || picture.height() <= 0) continue;
      p.drawImage(target, scaled(key + QLatin1Char('s') + tiles[i].source, frame->buffer->serial(), picture,
                                 filledPart(picture, QSizeF(size)), size));
    } else {
      // The card is squeezed into the tile whole, not cropped.
      const QImage card = tileCard(tiles[i]);
      p.drawImage(target, scaled(key + QLatin1Char('c') + tiles[i].name + QLatin1Char('|') + tiles[i].initial,
                                 static_cast<uint64_t>(card.cacheKey()), card, card.rect(), size));
    }
  }
  p.end();
  out->setOpaque(true);
  return out;
}

std::shared_ptr<PixelBuffer> GuestReturn::picture(const Job& job, std::shared_ptr<PixelBuffer>* programCache) {
  if (!job.program) return renderTiles(job.tiles);
  if (programCache && *programCache) return *programCache;
  auto made = programPicture();
  if (programCache) *programCache = made;
  return made;
}

void GuestReturn::tick() {
  // The feed only lends the connections: it draws from copies without them
  // and hands each picture over under the lock, so the last reference to a
  // connection never ends here, where its teardown would stall every guest's
  // picture and could outlive the centre that let it go.
  QList<std::pair<std::weak_ptr<GuestPeer>, Job>> orders;
  {
    std::lock_guard guard(lock_);
    for (const Job& job : jobs_)
      if (job.peer) orders.append({job.peer, Job{nullptr, job.program, job.tiles}});
  }
  std::shared_ptr<PixelBuffer> program;
  for (const auto& [peer, order] : orders) {
    const std::shared_ptr<PixelBuffer> out = picture(order, &program);
    if (!out) continue;
    std::lock_guard guard(lock_);
    for (const Job& job : jobs_)
      if (job.peer && !job.peer.owner_before(peer) && !peer.owner_before(job.peer)) {
        job.peer->capture(out);
        break;
      }
  }
}

}  // namespace pellavo
