/*
 * Reads a frame number and a transparency flag out of picture memory. Both image entry points go
 * through readImage, which brings the picture to a four-byte layout, works out where its alpha
 * byte lies and hands the raw bytes to readMarker. They differ in the alpha threshold and in what
 * an unreadable picture gives: no reading for a snapshot, a default one for a captured frame.
 */
#include "diagnostics/labs/weblab/FrameMarker.h"

#include <QSysInfo>

namespace pellavo::WebLayerLab {

std::optional<MarkerReading> readMarker(const uint8_t* bits, int width, int height, qsizetype bytesPerRow,
                                        int bytesPerPixel, int alphaByte, int opaqueFrom) {
  if (!bits || width < 6 || height < 1 || bytesPerPixel < 3 || alphaByte < 0 || alphaByte >= bytesPerPixel)
    return std::nullopt;
  const double scale = width / 1920.0;
  auto pixel = [&](int x, int y) -> const uint8_t* {
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return bits + qsizetype(y) * bytesPerRow + qsizetype(x) * bytesPerPixel;
  };
  MarkerReading reading;
  const int row = int(4 * scale);
  // Cell k carries bit k, so white cells 0 and 2 alone read as 1 + 4 = 5. At width 960 the scale
  // is 0.5, and cell 3 is sampled at x = int(28 * 0.5) = 14 on row 2.
  for (int k = 0; k < 12; ++k) {
    const uint8_t* p = pixel(int((8 * k + 4) * scale), row);
    if (!p) return std::nullopt;
    if (int(p[0]) + int(p[1]) + int(p[2]) > 380) reading.number |= 1 << k;
  }
  const uint8_t* probe = pixel(width - 6, int(6 * scale));
  if (!probe) return std::nullopt;
  reading.transparent = probe[alphaByte] < opaqueFrom;
  return reading;
}

int alphaByteIndex(bool alphaFirst, bool littleEndian32) { return alphaFirst == littleEndian32 ? 3 : 0; }

namespace {

std::optional<MarkerReading> readImage(const QImage& image, int opaqueFrom) {
  if (image.isNull()) return std::nullopt;
  // Qt's 32-bit formats hold 0xAARRGGBB words (alpha first); the byte
  // formats hold R, G, B, A (alpha last, byte order).
  QImage picture = image;
  bool alphaFirst = true;
  switch (picture.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
      break;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
      alphaFirst = false;
      break;
    default:
      picture = picture.convertToFormat(QImage::Format_ARGB32);
  }
  const bool words = alphaFirst;  // a word format's byte order is the machine's
  // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, so alpha is byte 3.
  // The byte formats pass false twice and get 3 on any machine.
  const int alpha = alphaByteIndex(alphaFirst, words ? QSysInfo::ByteOrder == QSysInfo::LittleEndian : false);
  return readMarker(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                    picture.depth() / 8, alpha, opaqueFrom);
}

}  // namespace

std::optional<MarkerReading> readSnapshotMarker(const QImage& image) { return readImage(image, 250); }

MarkerReading readCapturedMarker(const QImage& image) { return readImage(image, 255).value_or(MarkerReading{}); }

}  // namespace pellavo::WebLayerLab
