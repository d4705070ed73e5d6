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
  if (!path_.isEmpty() && path == path_) return;
  stop();
  path_ = path;
  const uint64_t generation = ++generation_;
  QPointer<LoopVideoView> self(this);
  player_ = std::make_unique<Player>(path, [self, generation](const PixelBufferRef& picture) {
    // Copied off the player's thread so that its buffer goes back to the pool at once.
    QImage image(picture->plane(0), picture->width(), picture->height(), picture->bytesPerRow(0),
                 QImage::Format_ARGB32_Premultiplied);
    QImage copy = image.copy();
    QMetaObject::invokeMethod(
        self.data(),
        [self, generation, copy = std::move(copy)]() mutable {
          if (self) self->present(generation, std::move(copy));
        },
        Qt::QueuedConnection);
  });
  player_->start();
}

void LoopVideoView::stop() {
  if (!player_) return;
  // Joins the player's thread: after this no picture of the old file arrives
  // (one already queued is recognised by its generation and dropped).
  player_->stop();
  player_.reset();
  path_.clear();
  ++generation_;
  image_ = QImage();
  update();
}

void LoopVideoView::present(uint64_t generation, QImage image) {
  if (generation != generation_) return;
  image_ = std::move(image);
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
