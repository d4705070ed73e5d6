#include "platform/media/LoopVideoView.h"

#include "platform/media/Player.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>

namespace pellavo {

LoopVideoView::LoopVideoView(Gravity gravity, QWidget* parent) : QWidget(parent), gravity_(gravity) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

LoopVideoView::~LoopVideoView() { stop(); }

void LoopVideoView::play(const QString& path) {
  if (paused_ && path == path_) {
    paused_ = false;
    start(imageTime_);
    return;
  }
  if (!path_.isEmpty() && path == path_) return;
  stop();
  path_ = path;
  start(0);
}

void LoopVideoView::start(double startAt) {
  const uint64_t generation = ++generation_;
  QPointer<LoopVideoView> self(this);
  Player::Options options;
  options.startAt = startAt;
  player_ = std::make_unique<Player>(
      path_,
      Player::TimedFrameHandler([self, generation](const PixelBufferRef& picture, double time) {
        // Copied off the player's thread so that its buffer goes back to the pool at once.
        QImage image(picture->plane(0), picture->width(), picture->height(), picture->bytesPerRow(0),
                     QImage::Format_ARGB32_Premultiplied);
        QImage copy = image.copy();
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, time, copy = std::move(copy)]() mutable {
              if (self) self->present(generation, std::move(copy), time);
            },
            Qt::QueuedConnection);
      }),
      options);
  player_->start();
}

void LoopVideoView::pause() {
  if (!player_) return;
  // The picture on screen stays; one already queued from the player is
  // dropped by its generation, so the resume time is that of what is seen.
  player_->stop();
  player_.reset();
  ++generation_;
  paused_ = true;
}

void LoopVideoView::stop() {
  if (!player_ && !paused_) return;
  // Joins the player's thread: after this no picture of the old file arrives
  // (one already queued is recognised by its generation and dropped).
  if (player_) player_->stop();
  player_.reset();
  paused_ = false;
  path_.clear();
  ++generation_;
  image_ = QImage();
  imageTime_ = 0;
  update();
}

void LoopVideoView::present(uint64_t generation, QImage image, double time) {
  if (generation != generation_) return;
  image_ = std::move(image);
  imageTime_ = time;
  ++framesShown_;
  update();
  emit frameShown();
}

void LoopVideoView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF view = size();
  const QSizeF picture = image_.size();
  QRectF target(QPointF(0, 0), view);
  QRectF source(QPointF(0, 0), picture);
  if (gravity_ != Gravity::resize && picture.width() > 0 && picture.height() > 0) {
    const double sx = view.width() / picture.width();
    const double sy = view.height() / picture.height();
    if (gravity_ == Gravity::resizeAspect) {
      const QSizeF fitted = picture * std::min(sx, sy);
      target = QRectF(QPointF((view.width() - fitted.width()) / 2, (view.height() - fitted.height()) / 2), fitted);
    } else {
      const QSizeF shown = view / std::max(sx, sy);
      source = QRectF(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
    }
  }
  painter.drawImage(target, image_, source);
}

}  // namespace pellavo
