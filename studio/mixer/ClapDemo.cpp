/*
 * Turns a staged value into a sync phase and feeds a still picture to a frame store under a
 * camera's source name. The image is read and scaled once; the timer then puts the same buffer
 * again, so the file is not read a second time. The event filter tells its owner when a watched
 * widget appears.
 */
#include "studio/mixer/ClapDemo.h"

#include "platform/picture/ImageCover.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Localized.h"

#include <QEvent>
#include <QImage>
#include <QImageReader>

namespace pellavo {

AVSyncCenter::Phase clapDemoPhase(const QString& value, bool camera) {
  if (value == QLatin1String("listening")) return AVSyncCenter::Listening{2};
  if (value == QLatin1String("done")) return AVSyncCenter::Done{{126, 0, 130}};
  if (value == QLatin1String("same")) return AVSyncCenter::Done{{8, 0, 0}};
  if (value == QLatin1String("late")) return AVSyncCenter::Done{{-70, 0, 0}};
  if (value == QLatin1String("failed") && !camera) return AVSyncCenter::Failed{AVSyncCenter::noCameraReason()};
  if (value == QLatin1String("failed"))
    return AVSyncCenter::Failed{localized("Alkışlar görüntüde seçilemedi. Ellerin kamerada görünsün, yeniden dene.")};
  return AVSyncCenter::Idle{};
}

std::shared_ptr<PixelBuffer> demoCameraPicture(const QString& path) {
  const QImage image = QImageReader(path).read();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
  static const auto pool = PixelBufferPool::create(1280, 720, PixelFormat::bgra);
  if (!pool) return nullptr;
  PixelBufferRef buffer = pool->make();
  if (buffer) drawImageCovering(image, *buffer);
  return buffer;
}

// The first call decides for good: `started` is set before the image loads, so after a failed load
// later calls return false whatever path they pass. The timer shares ownership of the picture but
// holds the store by reference, so the store must outlive the timer.
bool startDemoCamera(SwitcherTimers& timers, const QString& image, FrameStore& store) {
  static bool started = false;
  static bool present = false;
  if (started) return present;
  started = true;
  std::shared_ptr<PixelBuffer> picture = demoCameraPicture(image);
  if (!picture) return false;
  present = true;
  store.put(picture, QStringLiteral("democam"));
  timers.every(0.3, [picture, &store] { store.put(picture, QStringLiteral("democam")); });
  return true;
}

bool ClapDemoTrigger::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && shown_) shown_();
  return QObject::eventFilter(watched, event);
}

}  // namespace pellavo
