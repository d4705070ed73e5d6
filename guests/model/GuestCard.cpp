/*
 * Draws the name card as a QImage and, for the frame store, copies it into a pooled pixel buffer.
 * guestCardBuffer() asks guestCard() for 1280×720, the size all its measures are written for; one
 * scale factor carries them to other sizes. A refused size, a failed image or a missing buffer
 * comes back as an empty result.
 */
#include "guests/model/GuestCard.h"

#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace pellavo {

namespace {

QColor srgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

void centredLine(QPainter& p, const QString& text, const QFont& font, double centreY, double width) {
  p.setFont(font);
  const QFontMetricsF metrics(font);
  // Text wider than 90 % of the card ends in an ellipsis, so at 1280 wide a line stays within 1152
  // pixels.
  const QString cut = metrics.elidedText(text, Qt::ElideRight, width * 0.9);
  const QRectF box(0, centreY - metrics.height() / 2, width, metrics.height());
  p.drawText(box, Qt::AlignCenter, cut);
}

}  // namespace

std::optional<QImage> guestCard(const QString& name, const QString& note, bool small, int width, int height) {
  if (!PixelBuffer::sizeAllowed(width, height)) return std::nullopt;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(srgb(0.11, 0.11, 0.12));
  // The largest 16:9 area that fits sets the scale: 1280×720 gives 1, and 640×720 gives min(640,
  // 1280) / 1280 = 0.5, so a narrow tile shrinks the circle instead of cutting it.
  const double s = std::min<double>(width, height * 16.0 / 9.0) / 1280.0;
  const double diameter = 250 * s;
  // Heights are given from the bottom; the painter counts from the top.
  const double centreY = small ? height / 2.0 : height / 2.0 - 46 * s;
  // At 1280×720 with the name shown, centreY is 314 and the circle spans 189 to 439, which puts
  // the name's centre at 501 and the note's at 565.
  const QRectF circle(width / 2.0 - diameter / 2, centreY - diameter / 2, diameter, diameter);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(srgb(0.22, 0.22, 0.24));
  p.drawEllipse(circle);

  QFont initialFont;
  // QFont refuses a pixel size of zero, which int(120 * s) reaches on a tiny card, hence the floor
  // of 1.
  initialFont.setPixelSize(std::max(1, int(120 * s)));
  initialFont.setWeight(QFont::DemiBold);
  p.setPen(Qt::white);
  p.setFont(initialFont);
  const QString initial = name.isEmpty() ? QString() : appLocale().toUpper(name.left(1));
  p.drawText(circle, Qt::AlignCenter, initial);
  if (!small) {
    const double lowest = circle.bottom();
    QFont nameFont;
    nameFont.setPixelSize(std::max(1, int(54 * s)));
    nameFont.setWeight(QFont::DemiBold);
    centredLine(p, name, nameFont, lowest + 62 * s, width);
    if (!note.isEmpty()) {
      QFont noteFont;
      noteFont.setPixelSize(std::max(1, int(34 * s)));
      p.setPen(srgb(1, 1, 1, 0.62));
      centredLine(p, note, noteFont, lowest + 126 * s, width);
    }
  }
  return image;
}

// Rows are copied one at a time because the buffer's row stride may exceed the 5120 bytes of
// pixels in a row.
PixelBufferRef guestCardBuffer(const QString& name, const QString& note, bool small) {
  constexpr int kWidth = 1280;
  constexpr int kHeight = 720;
  const auto card = guestCard(name, note, small, kWidth, kHeight);
  if (!card) return nullptr;
  // Two cards a guest and the host's: the pool's bound is never reached in use.
  static const std::shared_ptr<PixelBufferPool> pool = PixelBufferPool::create(kWidth, kHeight, PixelFormat::bgra);
  PixelBufferRef buffer = pool ? pool->make() : nullptr;
  if (!buffer) return nullptr;
  // Premultiplied ARGB32 is B, G, R, A in memory on little-endian machines: the buffer's own order.
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(buffer->plane(0) + static_cast<size_t>(y) * buffer->bytesPerRow(0), card->constScanLine(y),
                static_cast<size_t>(kWidth) * 4);
  return buffer;
}

}  // namespace pellavo
