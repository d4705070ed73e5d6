/*
 * Draws a moving test picture into pooled BGRA buffers and hands each finished one to the frame
 * store. A repeating timer on the serial queue calls drawOne(); start(), setPeriod() and stop()
 * change the timer from inside that same queue, so the drawing state needs no lock. A picture is
 * built in layers: a still wash copied in as the base, three moving lights, the marks and texts,
 * then the clock. The still layers and the light discs are painted at first need and kept, so
 * later pictures only copy or blend them.
 */
#include "sources/testpattern/TestPatternSource.h"

#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/frames/FrameStore.h"
#include "support/WorkCounters.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTime>

#include <cmath>
#include <cstring>
#include <iterator>

namespace pellavo {

namespace {

double frac(double x) { return x - std::floor(x); }

QColor color(const TestPatternSource::Rgb& c, double alpha = 1.0) { return QColor::fromRgbF(c.r, c.g, c.b, alpha); }

// The drawing rules are written with the origin at the bottom left.
QPointF up(double x, double y, double h) { return {x, h - y}; }

}  // namespace

TestPatternSource::Rgb TestPatternSource::hsv(double hue, double s, double v) {
  const double h6 = hue * 6.0;
  const int sector = static_cast<int>(std::floor(h6)) % 6;
  const double f = h6 - std::floor(h6);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // % keeps the sign of its left side, so a negative hue needs the added 6: hue -0.25 has the
  // floor -2, which becomes sector 4.
  switch ((sector + 6) % 6) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

// The queue's name is built from id_, because the parameter id has been moved from by then.
TestPatternSource::TestPatternSource(QString id, QString title, QString subtitle, double hue, FrameStore& store)
    : id_(std::move(id)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      hue_(hue),
      store_(store),
      pool_(PixelBufferPool::create(kWidth, kHeight, PixelFormat::bgra)),
      started_(MediaClock::now()),
      queue_("test." + id_.toStdString()) {}

// Waits on the queue for a picture being drawn; a draw still queued behind this finds timer_ empty
// and returns. Unlike stop(), it leaves the last picture in the store.
TestPatternSource::~TestPatternSource() {
  queue_.sync([this] {
    if (timer_) queue_.cancel(*timer_);
    timer_.reset();
  });
}

void TestPatternSource::start() {
  queue_.sync([this] {
    if (timer_) return;
    // Set before the first draw is queued, since drawOne() returns at once while timer_ is empty.
    timer_ = queue_.every(period_, [this] { drawOne(); });
    queue_.async([this] { drawOne(); });
  });
}

void TestPatternSource::setPeriod(double seconds) {
  queue_.sync([this, seconds] {
    // The period already in use is passed over, so repeating a call neither restarts the timer nor
    // adds a picture.
    if (seconds <= 0 || seconds == period_) return;
    period_ = seconds;
    if (!timer_) return;
    // timer_ holds a single id: overwritten without a cancel, the old timer would go on drawing
    // with nothing left to cancel it by.
    queue_.cancel(*timer_);
    timer_ = queue_.every(period_, [this] { drawOne(); });
    queue_.async([this] { drawOne(); });
  });
}

void TestPatternSource::stop() {
  // On the queue, so that no picture drawn before the stop lands after the removal.
  queue_.sync([this] {
    if (timer_) queue_.cancel(*timer_);
    timer_.reset();
    store_.remove(id_);
  });
}

bool TestPatternSource::running() {
  // Asked through the queue, so the answer comes after the work queued before it; the tests use
  // the call to wait for a picture.
  return queue_.sync([this] { return timer_.has_value(); });
}

void TestPatternSource::drawOne() {
  if (!timer_) return;  // a draw queued by start() that a stop() overtook
  static work::Part& drawing = work::part(QStringLiteral("source test pattern"));
  const work::Timed timed(drawing);
  // No buffer comes while others hold all of the pool's; this picture is then skipped, the store
  // is left as it is, and the next tick tries again.
  PixelBufferRef buffer = pool_ ? pool_->make() : nullptr;
  if (!buffer) return;
  const double w = kWidth, h = kHeight;
  // Counted from construction, not from start(), so a stop does not set the lights back to their
  // first places.
  const double t = MediaClock::now() - started_;

  // The wash never moves: drawn once, then copied under every picture.
  if (background_.isNull()) {
    // This format lies in memory as B, G, R, A on a little-endian machine, which is the buffer's
    // order, so rows can be copied unconverted.
    QImage wash(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    if (wash.isNull()) return;
    QPainter b(&wash);
    b.setRenderHint(QPainter::Antialiasing);
    b.setCompositionMode(QPainter::CompositionMode_Source);
    // up() turns these into the top left (0, 0) and the bottom right (1280, 720) of the image.
    QLinearGradient background(up(0, h, h), up(w, 0, h));
    background.setColorAt(0, color(hsv(hue_, 0.62, 0.16)));
    background.setColorAt(1, color(hsv(frac(hue_ + 0.09), 0.68, 0.34)));
    b.fillRect(QRectF(0, 0, w, h), background);
    b.end();
    background_ = wash;
  }
  // Copied row by row because a buffer row may be longer than its 1280 * 4 = 5120 bytes of pixels.
  const qsizetype rowBytes = qsizetype(kWidth) * 4;
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(buffer->plane(0) + qsizetype(y) * buffer->bytesPerRow(0), background_.constScanLine(y), rowBytes);

  // Wraps the buffer's memory without copying it, so painting writes straight into the buffer.
  QImage image(buffer->plane(0), kWidth, kHeight, buffer->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  struct Light {
    double x, y, inner, outer;
    Rgb c;
    double alpha;
  };
  const Rgb white{1, 1, 1};
  // The order is tied to lights_, where entry i keeps its disc. Only x and y may depend on t:
  // colour, radii and alpha are read once, when the disc is made. At t = 0 the first light is at x
  // = 640 + 358.4 = 998.4 and y = 374.4 from the bottom.
  const Light lights[] = {
      {0.5 * w + std::cos(0.85 * t) * w * 0.28, 0.52 * h + std::sin(1.1 * t) * h * 0.22, 20, 360,
       hsv(frac(hue_ + 0.04), 0.72, 0.88), 0.52},
      {0.5 * w + std::sin(0.65 * t + 1.8) * w * 0.3, 0.48 * h + std::cos(0.95 * t + 0.9) * h * 0.24, 10, 290,
       hsv(frac(hue_ + 0.16), 0.65, 0.95), 0.38},
      {0.5 * w + std::cos(1.25 * t) * w * 0.26, 0.5 * h + std::sin(1.6 * t) * h * 0.2, 36, 40, white, 0.22},
  };
  // A light only moves: its soft disc is drawn once and then placed, at the
  // nearest whole pixel, over each picture (past its outer circle it is
  // wholly transparent, so the disc's square is all it changes).
  for (size_t i = 0; i < std::size(lights); ++i) {
    const Light& l = lights[i];
    // Even, with a spare pixel at each edge: an outer radius of 360 gives 722, with the centre at
    // 361.
    const int side = 2 * int(std::ceil(l.outer)) + 2;
    QImage& disc = lights_[i];
    if (disc.isNull()) {
      QImage made(side, side, QImage::Format_ARGB32_Premultiplied);
      if (made.isNull()) continue;
      made.fill(Qt::transparent);
      QPainter d(&made);
      d.setRenderHint(QPainter::Antialiasing);
      QRadialGradient g(QPointF(side / 2.0, side / 2.0), l.outer);
      g.setColorAt(0, color(l.c, l.alpha));
      // A second stop of the same colour keeps the middle flat; for the white light it lies at 36
      // / 40 = 0.9, so only the last 4 pixels fade.
      g.setColorAt(l.inner / l.outer, color(l.c, l.alpha));
      g.setColorAt(1, color(l.c, 0));
      d.fillRect(QRect(0, 0, side, side), g);
      d.end();
      disc = made;
    }
    const QPointF centre = up(l.x, l.y, h);
    // The first light at t = 0 has its centre at (998, 346) after rounding, so its disc starts at
    // (637, -15); the painter clips the rows above the frame.
    const QPoint at(int(std::lround(centre.x())) - side / 2, int(std::lround(centre.y())) - side / 2);
    // In strips: Qt hands a blend taller than about 96 rows to its pooled
    // threads, whose wake-ups on every picture cost more than the blend.
    constexpr int kStrip = 64;
    // The strips do not overlap, so no row is blended twice: 722 rows make eleven of 64 and one of
    // 18.
    for (int top = 0; top < side; top += kStrip)
      p.drawImage(at + QPoint(0, top), disc, QRect(0, top, side, std::min(kStrip, side - top)));
  }

  // The texts are const, so one drawing serves for good. If the image cannot be made, badge_ stays
  // null, no tile is listed, and the next picture tries again.
  if (badge_.isNull()) {
    QImage badge(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    if (!badge.isNull()) {
      badge.fill(Qt::transparent);
      QPainter b(&badge);
      b.setRenderHint(QPainter::Antialiasing);
      b.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.22), 2));
      for (int cx : {0, 1})
        for (int cy : {0, 1}) {
          // Both arms point inwards: cx = 1, cy = 0 puts the corner at (1238, 42) with arms to
          // (1212, 42) and (1238, 68).
          const double x = cx ? w - 42 : 42, y = cy ? h - 42 : 42;
          const double dx = cx ? -26 : 26, dy = cy ? -26 : 26;
          QPainterPath mark(up(x, y + dy, h));
          mark.lineTo(up(x, y, h));
          mark.lineTo(up(x + dx, y, h));
          b.drawPath(mark);
        }
      b.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14), 1.5));
      b.drawLine(up(w / 2 - 14, h / 2, h), up(w / 2 + 14, h / 2, h));
      b.drawLine(up(w / 2, h / 2 - 14, h), up(w / 2, h / 2 + 14, h));
      QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      mono.setPixelSize(14);
      mono.setBold(true);
      mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
      b.setFont(mono);
      b.setPen(QColor::fromRgbF(1, 1, 1, 0.68));
      b.drawText(up(196, 96, h), subtitle_);
      QFont large = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
      large.setPixelSize(36);
      large.setBold(true);
      b.setFont(large);
      b.setPen(Qt::white);
      b.drawText(up(194, 54, h), title_);
    }
    badge_ = badge;
    // The marks and texts cover a few corners of the frame: only the tiles
    // holding any of them are drawn (a transparent pixel changes nothing).
    constexpr int kTile = 64;
    badgeTiles_.clear();
    for (int ty = 0; ty < kHeight; ty += kTile)
      for (int tx = 0; tx < kWidth; tx += kTile) {
        // Cut to the image, because 720 rows leave only 16 for the last line of tiles and the scan
        // must not read past them.
        const QRect tile = QRect(tx, ty, kTile, kTile).intersected(badge_.rect());
        bool marked = false;
        for (int y = tile.top(); y <= tile.bottom() && !marked; ++y) {
          const auto* row = reinterpret_cast<const QRgb*>(badge_.constScanLine(y));
          for (int x = tile.left(); x <= tile.right() && !marked; ++x) marked = qAlpha(row[x]) != 0;
        }
        if (marked) badgeTiles_.push_back(tile);
      }
  }
  for (const QRect& tile : badgeTiles_) p.drawImage(tile.topLeft(), badge_, tile);

  QFont clockFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  clockFont.setPixelSize(22);
  clockFont.setWeight(QFont::DemiBold);
  // The computer's time of day, unlike the lights, which follow the media clock.
  const QString clock = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
  const double clockWidth = std::ceil(QFontMetricsF(clockFont).horizontalAdvance(clock)) + 4;
  // Already counted from the top, without up(): the box ends 56 pixels from the right edge and 48
  // from the bottom.
  const QRectF clockBox(w - clockWidth - 56, h - 48 - 34, clockWidth, 34);
  p.setFont(clockFont);
  p.setPen(QColor::fromRgbF(1, 1, 1, 0.82));
  p.drawText(clockBox, Qt::AlignLeft | Qt::AlignVCenter, clock);
  // Ended before the buffer is moved into the store, as the painter writes into its memory.
  p.end();

  buffer->setOpaque(true);
  store_.put(std::move(buffer), id_);
}

}  // namespace pellavo
