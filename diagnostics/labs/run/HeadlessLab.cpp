/*
 * Prepares a process for a lab run and does the printing, drawing and image writing that labs have
 * in common; failures come back as false or as a line to print, so the caller decides how the run
 * ends.
 */
#include "diagnostics/labs/run/HeadlessLab.h"

#include "platform/gpu/GlQueue.h"
#include "platform/gpu/RendererChoice.h"
#include "platform/keychain/Keychain.h"
#include "platform/vision/VisionNet.h"
#include "support/DefaultsFrozen.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

namespace pellavo {

void prepareHeadlessLab() {
  defaultsFrozen = true;
  keychainKeepInMemory();
  // setvbuf has to come before the first output on the stream, so this function runs ahead of any
  // printLine.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void printLine(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

PictureRenderer labPictureRenderer() {
  return PictureRenderer(WorkingSpace::srgb, 0, forcedRenderer() == "gl" ? GlQueue::chosen() : nullptr);
}

bool writePng(const PictureRenderer& renderer, const Picture& picture, const RectF& rect, const QString& path) {
  const QImage image = renderer.renderImage(picture, rect);
  if (image.isNull()) return false;
  QImageWriter writer(path, "png");
  return writer.write(image);
}

bool writeJpeg(const QImage& image, const QString& path, int quality) {
  if (image.isNull()) return false;
  QImageWriter writer(path, "jpg");
  writer.setQuality(quality);
  // JPEG has no alpha channel, so the pixels go in as opaque RGB.
  return writer.write(image.convertToFormat(QImage::Format_RGB32));
}

// Stops at the first missing file; an empty list gives none.
std::optional<QString> missingModel(const QStringList& files) {
  for (const QString& file : files) {
    const QString path = VisionNet::modelPath(file);
    if (!QFile::exists(path))
      return QStringLiteral("[görü] %1 kullanılamıyor (unavailable): dosya yok: %2").arg(file, path);
  }
  return std::nullopt;
}

}  // namespace pellavo
