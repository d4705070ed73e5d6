#include "studio/mixer/ClapDemo.h"

#include "platform/picture/PixelBuffer.h"
#include "studio/frames/FrameStore.h"
#include "studio/switcher/SwitcherTimers.h"
#include "support/Localized.h"

#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace pellavo {

AVSyncCenter::Phase clapDemoPhase(const QString& value) {
  if (value == QLatin1String("listening")) return AVSyncCenter::Listening{2};
  if (value == QLatin1String("done")) return AVSyncCenter::Done{{126, 0, 130}};
  if (value == QLatin1String("same")) return AVSyncCenter::Done{{8, 0, 0}};
  if (value == QLatin1String("late")) return AVSyncCenter::Done{{-70, 0, 0}};
  if (value == QLatin1String("failed"))
    return AVSyncCenter::Failed{localized("Alkışlar görüntüde seçilemedi. Ellerin kamerada görünsün, yeniden dene.")};
  return AVSyncCenter::Idle{};
}

std::shared_ptr<PixelBuffer> demoCameraPicture(const QString& path) {
  QImageReader reader(path);
  const QImage image = reader.read();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
  static const auto pool = PixelBufferPool::create(1280, 720, PixelFormat::bgra);
  if (!pool) return nullptr;
  PixelBufferRef buffer = pool->make();
  if (!buffer) return nullptr;
  QImage target(buffer->row(0), 1280, 720, buffer->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  QPainter p(&target);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double scale = std::max(1280.0 / image.width(), 720.0 / image.height());
  const QSizeF size(image.width() * scale, image.height() * scale);
  p.drawImage(QRectF(QPointF((1280 - size.width()) / 2, (720 - size.height()) / 2), size), image);
  p.end();
  return buffer;
}

bool startDemoCamera(SwitcherTimers& timers, const QString& image) {
  static bool started = false;
  static bool present = false;
  if (started) return present;
  started = true;
  std::shared_ptr<PixelBuffer> picture = demoCameraPicture(image);
  if (!picture) return false;
  present = true;
  FrameStore::shared().put(picture, QStringLiteral("democam"));
  timers.every(0.3, [picture] { FrameStore::shared().put(picture, QStringLiteral("democam")); });
  return true;
}

bool ClapDemoTrigger::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && shown_) shown_();
  return QObject::eventFilter(watched, event);
}

}  // namespace pellavo
