#include "live/golive/LiveCenter.h"

#include "platform/MediaClock.h"
#include "support/Paths.h"

#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

constexpr double kStaleAfterSeconds = 1.5;

std::optional<QImage> pictureImage(const PixelBuffer& buffer) {
  if (buffer.format() != PixelFormat::bgra) return std::nullopt;
  // BGRA in memory is Qt's ARGB32 on the little-endian machines we run on.
  QImage view(buffer.plane(0), buffer.width(), buffer.height(), buffer.bytesPerRow(0),
              buffer.isOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  QImage copy = view.convertToFormat(QImage::Format_RGB32);
  copy.setColorSpace(QColorSpace::SRgb);
  return copy;
}

}  // namespace

void LiveCenter::coverFromProgram() {
  if (!neighbours_.programPicture) return;
  const std::optional<ProgramPicture> picture = neighbours_.programPicture();
  if (!picture || !picture->buffer) return;
  const double now = neighbours_.mediaNow ? neighbours_.mediaNow() : MediaClock::now();
  if (now - picture->time >= kStaleAfterSeconds) return;
  const auto image = pictureImage(*picture->buffer);
  if (!image) return;

  const QString folder = neighbours_.coverFolder ? neighbours_.coverFolder() : Paths::supportDir();
  if (!QDir().mkpath(folder)) return;
  const QString path =
      QDir(folder).filePath(u"kapak-"_s + QString::number(environment_.now().toSecsSinceEpoch()) + u".jpg"_s);
  // Written whole or not at all: a half-written file must never become the
  // cover that is later uploaded, so the old cover stays on any failure.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  QImageWriter writer(&file, "JPEG");
  writer.setQuality(92);
  if (!writer.write(*image) || !file.commit()) return;
  setThumbnailPath(path);
}

}  // namespace pellavo
