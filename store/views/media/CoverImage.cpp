#include "store/views/media/CoverImage.h"

#include "store/views/media/StoreThumbs.h"

#include <QCoroTask>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

namespace pellavo {

namespace {

constexpr int kLargest = 800;

// Started outside the widget: a view closed while its picture loads must not
// be touched when the load ends.
QCoro::Task<> loadInto(QPointer<CoverImage> view, StoreThumbs* thumbs, std::optional<QString> address, bool moment,
                       int generation, std::function<void(std::optional<QImage>, int)> done) {
  std::optional<QImage> picture = co_await thumbs->image(std::move(address), moment, false, kLargest);
  if (view) done(std::move(picture), generation);
}

}  // namespace

CoverImage::CoverImage(QWidget* parent, StoreThumbs* thumbs)
    : QWidget(parent), thumbs_(thumbs ? thumbs : &StoreThumbs::shared()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CoverImage::setAddress(std::optional<QString> address, bool moment) {
  if (address == address_ && moment == moment_) return;
  address_ = std::move(address);
  moment_ = moment;
  if (isVisible()) load();
}

void CoverImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  load();
}

void CoverImage::load() {
  const int generation = ++generation_;
  QPointer<CoverImage> self(this);
  loadInto(self, thumbs_, address_, moment_, generation, [self](std::optional<QImage> picture, int from) {
    // An older load that ends after a newer one started is dropped.
    if (!self || from != self->generation_) return;
    self->image_ = std::move(picture);
    self->update();
    emit self->loaded();
  });
}

void CoverImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgbF(0.09f, 0.09f, 0.09f));
  if (!image_ || image_->isNull()) return;
  // Scaled to fill, keeping the aspect ratio; what passes the frame is clipped.
  const QSizeF source = image_->size();
  const double scale = std::max(width() / source.width(), height() / source.height());
  const QSizeF drawn = source * scale;
  const QRectF target((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0, drawn.width(), drawn.height());
  painter.setClipRect(rect());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, *image_);
}

}  // namespace pellavo
