/*
 * Paints a set of characters into one grid image, as filled outlines rather than laid-out text, so
 * that each can be centred by its real shape instead of its font metrics.
 */
#include "kits/background/KitGlyphTable.h"

#include <QColorSpace>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace pellavo {

std::optional<QImage> kitGlyphAtlas(const KitBackgroundItem::Glyphs& glyphs, double cellWidth, double cellHeight) {
  const int w = static_cast<int>(cellWidth);
  const int h = static_cast<int>(cellHeight);
  const int n = static_cast<int>(glyphs.chars.size());
  const int c = std::max(glyphs.columns, 1);
  // Rounds up: 10 characters in 4 columns need 3 rows. No characters give 0 rows, and so no image.
  const int r = (n + c - 1) / c;
  if (r < 1 || w < 1 || h < 1) return std::nullopt;
  QImage image(c * w, r * h, QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.setColorSpace(QColorSpace::SRgb);
  image.fill(Qt::transparent);
  QFont font(glyphs.font);
  font.setPixelSize(std::max(1, static_cast<int>(h * glyphs.size)));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  for (int i = 0; i < n; ++i) {
    const int column = i % c;
    const int row = i / c;
    const QRectF cell(column * w, row * h, w, h);
    QPainterPath outline;
    outline.addText(0, 0, font, glyphs.chars[i]);
    const QRectF bounds = outline.boundingRect();
    painter.save();
    // Set before the mirroring, while coordinates are still the image's, so an outline larger than
    // its cell cannot spill into a neighbour.
    painter.setClipRect(cell);
    if (i < glyphs.mirror) {
      // Flips about the cell's own middle: for a cell from 20 to 30, x becomes 50 - x, which swaps
      // its two edges.
      painter.translate(2 * cell.x() + w, 0);
      painter.scale(-1, 1);
    }
    // The outline's box sits in the middle of the cell.
    painter.translate(cell.x() + (w - bounds.width()) / 2 - bounds.x(), cell.y() + (h - bounds.height()) / 2 - bounds.y());
    painter.drawPath(outline);
    painter.restore();
  }
  painter.end();
  return image;
}

}  // namespace pellavo
