/*
 * Wraps, measures and paints plain text with QTextLayout. Measuring and drawing go through the
 * same layout routine, so at equal widths their lines break in the same places. The line limit
 * applies to measuring alone; it reaches the drawing only through the height of the box passed in.
 */
#include "chat/overlay/OverlayText.h"

#include "platform/gfx/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

struct Laid {
  double width = 0;
  double height = 0;
};

// Lays `layout` out at `width`; line spacing is the font's times the multiple.
Laid layOut(QTextLayout& layout, double width, double multiple) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  const QFontMetricsF metrics(layout.font());
  const double step = metrics.lineSpacing() * multiple;
  Laid laid;
  layout.beginLayout();
  double y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    // The width the words really take, not the wrap width, so short text measures narrow.
    laid.width = std::max(laid.width, line.naturalTextWidth());
    y += step;
  }
  layout.endLayout();
  laid.height = y;
  return laid;
}

}  // namespace

QFont overlayFont(double pixels, QFont::Weight weight) {
  QFont font(gfx::uiFamily());
  // Sizes round to whole pixels, 22.6 to 23, and never fall below 1, since Qt needs a pixel size
  // above 0.
  font.setPixelSize(std::max(1, int(std::lround(pixels))));
  font.setWeight(weight);
  font.setKerning(true);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QSizeF measureOverlayText(const OverlayText& text, int maxLines, double maxWidth) {
  QTextLayout layout(text.text, text.font);
  const Laid laid = layOut(layout, maxWidth, text.lineHeightMultiple);
  const QFontMetricsF metrics(text.font);
  const double lineHeight = text.text.isEmpty() ? 30 : 1.2 * (metrics.ascent() + metrics.descent() + metrics.leading());
  // With a font line height of 30 and maxLines 4 the cap is 4 × 36 + 2 = 146, so eight lines laid
  // out 36 apart (288) report 146. Empty text uses 30 per line for the cap.
  return {std::ceil(std::min(maxWidth, laid.width)), std::ceil(std::min(maxLines * lineHeight + 2, laid.height))};
}

void drawOverlayText(QPainter& painter, const OverlayText& text, const QRectF& box, std::vector<PictureText>* texts) {
  if (text.text.isEmpty() || box.width() <= 0) return;
  QTextLayout layout(text.text, text.font);
  layOut(layout, box.width(), text.lineHeightMultiple);
  painter.save();
  painter.setPen(text.color);
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    // The half unit forgives rounding at the box's edge. Lines only go further down, so the first
    // that does not fit ends the loop.
    if (line.y() + line.height() > box.height() + 0.5) break;
    line.draw(&painter, box.topLeft());
    if (texts)
      texts->push_back(pictureTextRun(
          text.text.mid(line.textStart(), line.textLength()),
          painter.worldTransform().mapRect(
              QRectF(box.x() + line.x(), box.y() + line.y(), line.naturalTextWidth(), line.height())),
          text.color, painter.opacity(), text.font));
  }
  painter.restore();
}

}  // namespace pellavo
