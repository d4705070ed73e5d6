// The decoder and the file reader of the store's pictures. Both read bytes
// from outside (a picture server, a cache file anybody could have replaced),
// so the reader's allocation limit stays on: a picture that declares a
// gigantic size is refused before any pixel memory is taken.

#include "store/views/media/StoreThumbs.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// The reader's own limit is one setting for the whole process, and other
// readers raise it for the user's own files. Store pictures keep the default
// of 128 MB of their own, counted as the 32-bit pixels every picture here is
// turned into, whatever the file's own pixel format.
constexpr qint64 kPixelBytes = 128ll * 1024 * 1024;

bool declaresTooMuch(QImageReader& reader) {
  const QSize declared = reader.size();
  return declared.isValid() && qint64(declared.width()) * qint64(declared.height()) * 4 > kPixelBytes;
}

// The cropped picture, or the picture itself when the rectangle holds nothing.
QImage cropped(const QImage& picture, const QRect& rect) {
  if (rect.isEmpty()) return picture;
  QImage out = picture.copy(rect);
  return out.isNull() ? picture : out;
}

// The top panel of a moment sheet's right quarter, less the bottom tenth of its half.
QRect momentPanel(QSize size) {
  const int w = size.width();
  const int h = size.height();
  return QRect(3 * (w / 4), 0, w / 4, ((h / 2) * 270) / 300);
}

QRect centredSquare(QSize size) {
  const int s = std::min(size.width(), size.height());
  return QRect((size.width() - s) / 2, (size.height() - s) / 2, s, s);
}

// Longer side at most `largest`, never enlarged, no side below one pixel.
QSize fitted(QSize size, int largest) {
  const int longer = std::max(size.width(), size.height());
  const double f = longer > 0 ? std::min(1.0, double(largest) / double(longer)) : 1.0;
  const int w = std::max(1, int(std::trunc(size.width() * f)));
  const int h = std::max(1, int(std::trunc(size.height() * f)));
  return {w, h};
}

QImage scaledTo(const QImage& picture, QSize target) {
  if (target == picture.size()) return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return out.isNull() ? picture : out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> readWith(QImageReader& reader) {
  if (declaresTooMuch(reader)) return std::nullopt;
  reader.setAutoTransform(true);
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) return std::nullopt;
  return picture;
}

}  // namespace

std::optional<QImage> StoreThumbs::readFile(const QString& file) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&input);
  return readWith(reader);
}

std::optional<QImage> StoreThumbs::decode(const QByteArray& bytes, bool moment, bool square, int largest) {
  if (bytes.isEmpty() || largest < 1) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);

  // Decoded whole and then reduced, never at a scaled size: the reader checks
  // its allocation limit against the size it is asked to produce, so a scaled
  // read would let a picture declaring 30000 × 30000 pixels through to a
  // decoding of all of them.
  std::optional<QImage> picture = readWith(reader);
  if (!picture) return std::nullopt;
  QImage out = *picture;
  if (moment) out = cropped(out, momentPanel(out.size()));
  if (square) out = cropped(out, centredSquare(out.size()));
  return scaledTo(out, fitted(out.size(), largest));
}

}  // namespace pellavo
