#include "shorts/preview/player/ShortPreviewPlayer.h"

#include <QPainter>

#include <algorithm>

namespace pellavo {

ShortPreviewPlayer::ShortPreviewPlayer(ShortPreviewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  if (model_) {
    connect(model_, &ShortPreviewModel::changed, this, qOverload<>(&QWidget::update));
    connect(model_, &ShortPreviewModel::frameChanged, this, qOverload<>(&QWidget::update));
  }
}

QRectF ShortPreviewPlayer::pictureRect(QSizeF view, QSizeF picture, const std::optional<ShortPreviewModel::Crop>& crop) {
  const double W = view.width(), H = view.height();
  if (crop && H > 0) {
    // The source keeps its proportions and fills the height; the point at cx
    // comes to the middle as far as the edges allow.
    const double w = crop->aspect * H;
    const double x = std::min(0.0, std::max(W - w, W / 2 - crop->cx * w));
    return {x, 0, w, H};
  }
  if (picture.isEmpty() || W <= 0 || H <= 0) return {0, 0, W, H};
  const double scale = std::min(W / picture.width(), H / picture.height());
  const QSizeF fitted = picture * scale;
  return {(W - fitted.width()) / 2, (H - fitted.height()) / 2, fitted.width(), fitted.height()};
}

void ShortPreviewPlayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!model_) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double W = width(), H = height();
  if (const PixelBufferRef frame = model_->frame(); frame && frame->format() == PixelFormat::bgra) {
    // BGRA in memory is Qt's 32-bit ARGB on a little-endian machine; the image
    // only wraps the buffer, which `frame` keeps alive while painting.
    const QImage image(frame->plane(0), frame->width(), frame->height(), frame->bytesPerRow(0),
                       frame->isOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    const double fw = image.width(), fh = image.height();
    const auto& split = model_->split();
    if (split) {
      // Each box shows its rectangle of the picture stretched to fill it; a
      // split without a vertical window is not laid out.
      if (model_->crop() && H > 0) {
        const double T = H * model_->splitTop();
        const auto box = [&](const QRectF& target, const NRect& r) {
          if (r.w <= 0 || r.h <= 0) return;
          p.save();
          p.setClipRect(target);
          p.drawImage(target, image, QRectF(r.x * fw, r.y * fh, r.w * fw, r.h * fh));
          p.restore();
        };
        box(QRectF(0, 0, W, T), split->screen);
        box(QRectF(0, T, W, H - T), split->face);
      }
    } else {
      p.drawImage(pictureRect(size(), image.size(), model_->crop()), image);
    }
  }
  if (const auto& caption = model_->captionImage()) p.drawImage(QRectF(0, 0, W, H), *caption);
}

}  // namespace pellavo
