/*
 * Encodes a text as a QR code and paints it into a black-on-white image, keeping recent images by
 * text so that a repeated request skips the encoder. Failures return nullopt and are not cached.
 */
#include "platform/gfx/QrImage.h"

#include <qrencode.h>

#include <QHash>

#include <memory>

namespace pellavo::gfx {

namespace {

constexpr int kModulePixels = 8;
constexpr int kMostCached = 8;

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
QHash<QString, QImage>& cache() {
  static QHash<QString, QImage> images;
  return images;
}

}  // namespace

std::optional<QImage> qrImage(const QString& text) {
  if (auto found = cache().constFind(text); found != cache().constEnd()) return *found;
  const QByteArray bytes = text.toUtf8();
  // The length is passed explicitly and version 0 lets the library pick a size that fits. The
  // deleter frees the code on every return path.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code || code->width <= 0) return std::nullopt;
  const int width = code->width;
  QImage image(width * kModulePixels, width * kModulePixels, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::white);
  const QRgb black = qRgb(0, 0, 0);
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      // The lowest bit of each byte is the module's colour; the other bits describe its role and
      // are ignored.
      if (!(code->data[y * width + x] & 1)) continue;
      for (int dy = 0; dy < kModulePixels; ++dy) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y * kModulePixels + dy));
        for (int dx = 0; dx < kModulePixels; ++dx) line[x * kModulePixels + dx] = black;
      }
    }
  }
  // The whole cache is dropped once it holds nine images.
  if (cache().size() > kMostCached) cache().clear();
  cache().insert(text, image);
  return image;
}

}  // namespace pellavo::gfx
