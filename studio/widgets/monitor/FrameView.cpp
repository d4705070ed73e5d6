#include "studio/widgets/monitor/FrameView.h"

#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/picture/PixelConversion.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "platform/gfx/LookCheck.h"
#include "studio/widgets/monitor/MonitorScale.h"
#include "support/WorkCounters.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

constexpr int kKeepsLastRate = 10;  // pictures per second for a kept picture
constexpr int kStripRows = 64;      // rows of the shown image copied to the screen at a time

// The part of a w×h picture that fills `target` with the picture's aspect
// kept: the overflow on one axis is cropped equally from both sides.
QRectF fillSource(int w, int h, const QSize& target) {
  if (target.isEmpty()) return QRectF(0, 0, w, h);
  const double pictureAspect = double(w) / h;
  const double viewAspect = double(target.width()) / target.height();
  if (pictureAspect > viewAspect) {
    const double shownWidth = h * viewAspect;
    return QRectF((w - shownWidth) / 2, 0, shownWidth, h);
  }
  const double shownHeight = w / viewAspect;
  return QRectF(0, (h - shownHeight) / 2, w, shownHeight);
}

}  // namespace

FrameView::FrameView(QWidget* parent, FrameStore& store) : QWidget(parent), store_(store) {
  // Every pixel is painted (picture or black), so Qt need not clear first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  gfx::markPictureView(this);
}

FrameView::~FrameView() { detach(); }

void FrameView::setSourceID(const QString& id) {
  if (id == sourceID_) return;
  sourceID_ = id;
  if (isVisible()) attach();
}

void FrameView::setKeepsLast(bool keep) {
  if (keep == keepsLast_) return;
  keepsLast_ = keep;
  if (link_) updateTimerRate();
}

void FrameView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  attach();
}

void FrameView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  detach();
  // A hidden view keeps no buffer out of its pool; showing it again takes
  // the newest picture.
  shown_.reset();
  shownSerial_ = 0;
  converted_ = QImage();
  scaled_ = QImage();
  gfx::notePictureReady(this, false);
}

void FrameView::detach() {
  delete link_;
  link_ = nullptr;
  if (registered_) {
    store_.viewPass().leave(this);
    registered_ = false;
  }
}

void FrameView::attach() {
  detach();
  if (!isVisible()) return;
  if (sourceid::isInternal(sourceID_)) {
    store_.viewPass().join(this);
    registered_ = true;
    refresh();
    return;
  }
  link_ = new QTimer(this);
  link_->setTimerType(Qt::PreciseTimer);
  connect(link_, &QTimer::timeout, this, &FrameView::refresh);
  updateTimerRate();
  link_->start();
}

void FrameView::updateTimerRate() {
  double rate = 60;
  if (keepsLast_) {
    rate = kKeepsLastRate;
  } else if (QScreen* s = screen(); s && s->refreshRate() > 1) {
    rate = s->refreshRate();
  }
  link_->setInterval(std::max(1, int(std::lround(1000.0 / rate))));
}

PixelBufferRef FrameView::currentFrame() const {
  const auto frame = store_.latest(sourceID_);
  if (!frame) return nullptr;
  if (keepsLast_ || MediaClock::now() - frame->time < kMaximumAge) return frame->buffer;
  return nullptr;
}

void FrameView::refresh() {
  PixelBufferRef buffer = currentFrame();
  if (buffer) {
    if (buffer == shown_ && buffer->serial() == shownSerial_) return;
    showBuffer(std::move(buffer));
    return;
  }
  if (shown_) {
    shown_.reset();
    shownSerial_ = 0;
    shownTexts_.reset();
    converted_ = QImage();
    scaled_ = QImage();
    gfx::notePictureReady(this, false);
    update();
  }
}

void FrameView::showBuffer(PixelBufferRef buffer) {
  QImage converted;
  if (buffer->format() != PixelFormat::bgra) {
    converted = QImage(buffer->width(), buffer->height(), QImage::Format_RGB32);
    // Out of memory: keep the picture shown before, as a producer that sends
    // nothing would.
    if (converted.isNull()) return;
    convertNv12ToBgra(*buffer, 0, buffer->height(), 0, buffer->width(), converted.bits(), converted.bytesPerLine());
  }
  const std::optional<QRegion> changed = converted.isNull() ? changedRegion(*buffer) : std::nullopt;
  converted_ = std::move(converted);
  shownSerial_ = buffer->serial();
  shownTexts_ = store_.pictureTexts().of(shownSerial_);
  shown_ = std::move(buffer);
  gfx::notePictureReady(this, true);
  if (changed)
    update(*changed);
  else
    update();
}

std::optional<QRegion> FrameView::changedRegion(const PixelBuffer& next) const {
  // Only while the scale on screen is of the picture shown until now, at the
  // view's size, from the same crop of a picture of the same size.
  if (!shown_ || scaled_.isNull() || scaledSerial_ != shownSerial_ || !converted_.isNull()) return std::nullopt;
  const double ratio = devicePixelRatioF();
  const QSize target(std::max(1, int(std::lround(width() * ratio))), std::max(1, int(std::lround(height() * ratio))));
  const QSize source(next.width(), next.height());
  if (scaled_.size() != target || source != scaledSource_ ||
      fillSource(source.width(), source.height(), target) != scaledFrom_)
    return std::nullopt;
  const auto areas = store_.pictureChanges().since(shownSerial_, next.serial());
  if (!areas) return std::nullopt;
  QRegion region;
  for (const QRect& area : *areas) {
    const auto reach = scaledReach(source.width(), source.height(), scaledFrom_, target, area);
    if (!reach) continue;
    // The view's pixels that hold any of those device pixels.
    region += QRect(QPoint(int(std::floor(reach->left() / ratio)), int(std::floor(reach->top() / ratio))),
                    QPoint(int(std::ceil((reach->right() + 1) / ratio)) - 1,
                           int(std::ceil((reach->bottom() + 1) / ratio)) - 1));
  }
  return region;
}

void FrameView::paintEvent(QPaintEvent* event) {
  if (gfx::lookCheckDrawing()) {
    gfx::notePictureShown(this, litPlaces());
    gfx::noteDrawnTexts(this, drawnTexts());
  }
  QPainter painter(this);
  if (!shown_) {
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  const double ratio = devicePixelRatioF();
  const QSize target(std::max(1, int(std::lround(width() * ratio))), std::max(1, int(std::lround(height() * ratio))));
  if (scaled_.isNull() || scaledSerial_ != shownSerial_ || scaled_.size() != target) scaleShown(target, ratio);
  if (scaled_.isNull()) {
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  // Device pixel for device pixel: a repaint without a new picture (an
  // expose, a neighbour's update) only copies. Qt hands the copy of an image
  // taller than about 96 rows to its pooled threads, whose wake-ups on every
  // program frame cost more than the copy itself: it goes in strips.
  // Only the strips and columns of the part to paint: a new picture that
  // changed in places asks for those alone.
  const double rowsPerPoint = scaled_.devicePixelRatio();
  const QRect part = event->rect();
  const int left = std::clamp(int(std::floor(part.left() * rowsPerPoint)), 0, scaled_.width());
  const int right = std::clamp(int(std::ceil((part.right() + 1) * rowsPerPoint)), left, scaled_.width());
  const int first = std::clamp(int(std::floor(part.top() * rowsPerPoint)), 0, scaled_.height());
  const int last = std::clamp(int(std::ceil((part.bottom() + 1) * rowsPerPoint)), first, scaled_.height());
  for (int top = first - first % kStripRows; top < last; top += kStripRows) {
    const int from = std::max(top, first), rows = std::min(top + kStripRows, last) - from;
    if (rows <= 0 || right <= left) continue;
    painter.drawImage(QPointF(left / rowsPerPoint, from / rowsPerPoint), scaled_,
                      QRectF(left, from, right - left, rows));
  }
}

QList<gfx::DrawnText> FrameView::drawnTexts() const {
  QList<gfx::DrawnText> out;
  if (!shown_ || !shownTexts_ || width() <= 0 || height() <= 0) return out;
  const double w = shown_->width(), h = shown_->height();
  const QRectF crop = fillSource(shown_->width(), shown_->height(), size());
  const double scale = width() / crop.width();
  for (const PictureText& t : *shownTexts_) {
    const QRectF inPicture(t.box.x() * w, t.box.y() * h, t.box.width() * w, t.box.height() * h);
    const QRectF box((inPicture.x() - crop.x()) * scale, (inPicture.y() - crop.y()) * scale, inPicture.width() * scale,
                     inPicture.height() * scale);
    out.push_back({t.text, box, t.color, t.size * h * scale, t.bold, t.ground});
  }
  return out;
}

QList<QPointF> FrameView::litPlaces() const {
  QList<QPointF> places;
  if (!shown_ || width() <= 0 || height() <= 0) return places;
  const QImage image = converted_.isNull() ? QImage(shown_->plane(0), shown_->width(), shown_->height(),
                                                    shown_->bytesPerRow(0), QImage::Format_ARGB32)
                                           : converted_;
  // A grid over the view, each place read where the picture's crop puts it.
  const QRectF crop = fillSource(image.width(), image.height(), size());
  for (int gy = 1; gy < 32; ++gy)
    for (int gx = 1; gx < 32; ++gx) {
      const QPointF at(gx / 32.0, gy / 32.0);
      const QPoint source(int(crop.x() + at.x() * crop.width()), int(crop.y() + at.y() * crop.height()));
      if (!image.rect().contains(source)) continue;
      const QRgb px = image.pixel(source);
      if (std::max({qRed(px), qGreen(px), qBlue(px)}) > 40) places << at;
    }
  return places;
}

void FrameView::scaleShown(const QSize& target, double ratio) {
  const work::Timed timed(work::part(QStringLiteral("monitor %1 %2×%3").arg(sourceID_).arg(target.width()).arg(target.height())));
  // BGRA in memory is Qt's 32-bit ARGB on a little-endian machine. The image
  // only wraps the buffer's memory, which shown_ keeps alive.
  const QImage image =
      converted_.isNull()
          ? QImage(shown_->plane(0), shown_->width(), shown_->height(), shown_->bytesPerRow(0),
                   shown_->isOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied)
          : converted_;
  // The last scaled picture is drawn over in place when nothing else holds
  // it: a moving program would otherwise cost a fresh full-size image, with
  // its page faults, on every paint.
  QImage scaled = std::move(scaled_);
  scaled_ = QImage();
  const QRectF from = fillSource(image.width(), image.height(), target);
  // Kept in place, the image holds the scale of the picture of scaledSerial_:
  // when its maker said where this picture differs from that one, only what
  // reads those pixels is scaled again.
  std::optional<std::vector<QRect>> changes;
  if (scaled.size() != target || scaled.format() != QImage::Format_RGB32 || !scaled.isDetached()) {
    scaled = QImage(target, QImage::Format_RGB32);
  } else if (converted_.isNull() && image.size() == scaledSource_ && from == scaledFrom_) {
    changes = store_.pictureChanges().since(scaledSerial_, shownSerial_);
  }
  scaledSerial_ = 0;
  if (scaled.isNull()) {  // out of memory: black until the next picture
    scaled_ = QImage();
    return;
  }
  // The image kept from the last picture carries the screen's ratio: drawn
  // into with it, the target rectangle would be counted in points and the
  // picture enlarged by the ratio, its top-left part alone shown.
  scaled.setDevicePixelRatio(1);
  // One bilinear pass per new picture, from the crop that fills the view; its
  // transparent parts show black.
  const bool done = changes ? scaleChangedOverBlack(image.constBits(), int(image.bytesPerLine()), image.width(),
                                                    image.height(), from, scaled, *changes)
                            : scaleOverBlack(image.constBits(), int(image.bytesPerLine()), image.width(),
                                             image.height(), from, scaled);
  if (!done) {
    scaled_ = QImage();
    return;
  }
  scaledSerial_ = shownSerial_;
  scaledSource_ = image.size();
  scaledFrom_ = from;
  scaled.setDevicePixelRatio(ratio);
  scaled_ = std::move(scaled);
}

void FrameView::refreshInPass() { refresh(); }

}  // namespace pellavo
