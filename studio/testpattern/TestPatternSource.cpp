/*
 * Paints an animated test picture at a steady interval and hands each one to the frame store under
 * the source's id. start() sets a timer on the source's serial queue; each tick runs drawFrame(),
 * which takes a pooled buffer, paints into its memory through drawPicture() and stores it.
 * start(), stop() and the final put share lock_, so a stop falls either before a put, which then
 * does not happen, or after it, and then removes the picture. Drawing itself runs without the
 * lock, so stop() need not wait for a picture to be finished.
 */
#include "studio/testpattern/TestPatternSource.h"

#include "platform/MediaClock.h"
#include "platform/gfx/UiFont.h"
#include "studio/frames/FrameStore.h"
#include "studio/text/ClockFormat.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace pellavo {
namespace {

double frac(double x) { return x - std::floor(x); }

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// A glow: a radial gradient from `inner` (full `opacity`) to `outer` (none).
void glow(QPainter& p, QPointF centre, double inner, double outer, const QColor& colour, double opacity) {
  // The inner radius becomes a stop at inner / outer, so outer must not be zero. With 36 and 40
  // the stop lies at 0.9: the disc is even out to 36 and fades over the last 4.
  QRadialGradient gradient(centre, outer);
  gradient.setColorAt(inner / outer, withAlpha(colour, opacity));
  gradient.setColorAt(0, withAlpha(colour, opacity));
  gradient.setColorAt(1, withAlpha(colour, 0));
  // Outside the outer radius the glow adds nothing.
  const QRectF frame(0, 0, p.device()->width(), p.device()->height());
  p.fillRect(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer).intersected(frame), gradient);
}

}  // namespace

// The constructor is private, so std::make_shared could not reach it. The source must be owned by
// a shared_ptr, because start() takes a weak pointer to it.
std::shared_ptr<TestPatternSource> TestPatternSource::create(QString id, QString title, QString subtitle, double hue,
                                                             FrameStore& store) {
  return std::shared_ptr<TestPatternSource>(
      new TestPatternSource(std::move(id), std::move(title), std::move(subtitle), hue, store));
}

// Members are initialised in the order the header declares them, so the queue's name must come
// from id_; the parameter id has been moved from by then. started_ is set here and not in start(),
// so a source that is stopped and started again does not begin its animation anew.
TestPatternSource::TestPatternSource(QString id, QString title, QString subtitle, double hue, FrameStore& store)
    : id_(std::move(id)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      hue_(hue),
      store_(store),
      queue_("test." + id_.toStdString()),
      pool_(PixelBufferPool::create(kWidth, kHeight, PixelFormat::bgra)),
      started_(MediaClock::now()) {}

// Calls into the store to remove the picture, so the store must outlive the source.
TestPatternSource::~TestPatternSource() { stop(); }

QColor TestPatternSource::hsb(double hue, double saturation, double brightness) {
  return QColor::fromHsvF(static_cast<float>(frac(hue)), static_cast<float>(saturation), static_cast<float>(brightness));
}

QColor TestPatternSource::groundEnd(double hue) { return hsb(frac(hue + 0.09), 0.68, 0.34); }

void TestPatternSource::start() {
  std::lock_guard guard(lock_);
  if (timer_) return;
  running_ = true;
  // The source owns the queue that holds these callbacks. A shared pointer in them would keep the
  // source alive through its own timer.
  std::weak_ptr<TestPatternSource> weak = weak_from_this();
  timer_ = queue_.every(kInterval, [weak] {
    if (auto self = weak.lock()) self->drawFrame();
  });
  ++timers_;
  // The first deadline is now, not one interval away.
  queue_.async([weak] {
    if (auto self = weak.lock()) self->drawFrame();
  });
}

void TestPatternSource::stop() {
  std::optional<SerialQueue::TimerId> timer;
  {
    // A frame that is drawing puts under this lock only while running, so
    // once this returns none can land after the removal below.
    std::lock_guard guard(lock_);
    running_ = false;
    timer = timer_;
    timer_.reset();
    store_.remove(id_);
  }
  // Cancelled after lock_ is released: the timer's callback takes that lock itself, and a cancel
  // that waited for the callback while holding it would deadlock. On a second stop() there is no
  // timer left to cancel.
  if (timer) queue_.cancel(*timer);
}

bool TestPatternSource::running() const {
  std::lock_guard guard(lock_);
  return running_;
}

int TestPatternSource::timersStarted() const {
  std::lock_guard guard(lock_);
  return timers_;
}

// Drawn once and kept, since the title and subtitle never change. The width is the wider text plus
// 20 on either side, rounded up: a text of 150.3 gives 191.
const QImage& TestPatternSource::badge() {
  if (!badge_.isNull()) return badge_;
  const QFont titleFont = gfx::uiFont(26, gfx::UiWeight::bold);
  const QFont subtitleFont = gfx::uiFont(16, gfx::UiWeight::medium);
  const double width = std::ceil(std::max(QFontMetricsF(titleFont).horizontalAdvance(title_),
                                          QFontMetricsF(subtitleFont).horizontalAdvance(subtitle_)) + 40);
  QImage image(static_cast<int>(width), 84, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawRoundedRect(QRectF(image.rect()), 14, 14);
  p.setPen(Qt::white);
  p.setFont(titleFont);
  p.drawText(QRectF(20, 10, width - 40, 36), Qt::AlignLeft | Qt::AlignVCenter, title_);
  p.setPen(QColor(255, 255, 255, 170));
  p.setFont(subtitleFont);
  p.drawText(QRectF(20, 46, width - 40, 26), Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
  p.end();
  badge_ = image;
  return badge_;
}

void TestPatternSource::drawPicture(QImage& target, double t, const QString& clock) {
  const double W = target.width();
  const double H = target.height();
  // The design's points have their origin at the bottom left.
  const auto at = [H](double x, double y) { return QPointF(x, H - y); };
  QPainter p(&target);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // With the flipped y these two points are the top left and the bottom right corner of the
  // picture.
  QLinearGradient ground(at(0, H), at(W, 0));
  ground.setColorAt(0, hsb(hue_, 0.62, 0.16));
  ground.setColorAt(1, groundEnd(hue_));
  p.fillRect(QRectF(0, 0, W, H), ground);
  // Each glow's centre swings at a different speed in x and y. At t = 0 in a 1280 by 720 picture
  // the first one is at x = 640 + 358.4 = 998.4 and, counted from the top, y = 720 - 374.4 =
  // 345.6.
  glow(p, at(W / 2 + std::cos(0.85 * t) * W * 0.28, H * 0.52 + std::sin(1.1 * t) * H * 0.22), 20, 360,
       hsb(frac(hue_ + 0.04), 0.72, 0.88), 0.52);
  glow(p, at(W / 2 + std::sin(0.65 * t + 1.8) * W * 0.3, H * 0.48 + std::cos(0.95 * t + 0.9) * H * 0.24), 10, 290,
       hsb(frac(hue_ + 0.16), 0.65, 0.95), 0.38);
  glow(p, at(W / 2 + std::cos(1.25 * t) * W * 0.26, H / 2 + std::sin(1.6 * t) * H * 0.2), 36, 40, Qt::white, 0.22);
  const QImage& mark = badge();
  if (!mark.isNull()) p.drawImage(QPointF(48, 48), mark);
  const QFont clockFont = gfx::uiFont(28, gfx::UiWeight::semibold);
  p.setFont(clockFont);
  p.setPen(Qt::white);
  const double clockWidth = gfx::digitTextWidth(clockFont, clock) + 8;
  // Right edge 56 from the right, bottom 48 above the bottom, 34 high.
  gfx::drawDigitText(p, QRectF(W - 56 - clockWidth, H - 48 - 34, clockWidth, 34), Qt::AlignRight | Qt::AlignVCenter, clock);
}

void TestPatternSource::drawFrame() {
  // Saves the drawing when the source has stopped; the check that decides is the one under the
  // lock at the put.
  if (!running()) return;
  PixelBufferRef buffer = pool_ ? pool_->make() : nullptr;
  if (!buffer) return;  // none free: skip this picture
  // Wraps the buffer's memory without a copy, so painting writes straight into the buffer, which
  // has to stay alive while the image is drawn on.
  QImage image(buffer->plane(0), buffer->width(), buffer->height(), buffer->bytesPerRow(0),
               QImage::Format_ARGB32_Premultiplied);
  // The motion follows MediaClock, while the time shown is the wall clock's.
  drawPicture(image, MediaClock::now() - started_, formatClock(QStringLiteral("HH:mm:ss:SS"), QDateTime::currentDateTime()));
  buffer->setOpaque(true);
  // Called without lock_, so the hook may block while another thread runs stop().
  if (beforePut_) beforePut_();
  std::lock_guard guard(lock_);
  if (running_) store_.put(std::move(buffer), id_);
}

}  // namespace pellavo
