/*
 * Builds the interface font from pixel sizes and lays out text whose digits take equal cells, so
 * that a changing number does not shift its neighbours. uiFont combines the family, the screen's
 * DPI and the weight; drawDigitText relies on digitTextWidth and digitCellWidth, and all three
 * must measure alike for alignment to hold.
 */
#include "platform/gfx/UiFont.h"

#include "support/LogLine.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace pellavo::gfx {

// Chosen at the first call and kept for the process, so Inter must be available to Qt before then.
QString uiFamily() {
  static const QString family = [] {
    const QString inter = QStringLiteral("Inter");
    if (QFontDatabase::families().contains(inter)) return inter;
    logLine("[görünüm] Inter yazı tipi yok; DejaVu Sans kullanılıyor");
    return QStringLiteral("DejaVu Sans");
  }();
  return family;
}

// At 96 DPI, 13 px becomes 9.75 pt; a DPI of zero or less counts as 96.
double pointSizeForPixels(double px, double logicalDpi) {
  if (logicalDpi <= 0) logicalDpi = 96;
  return px * 72.0 / logicalDpi;
}

double uiLogicalDpi() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInch();
  return 96;
}

QFont uiFont(double px, UiWeight weight) {
  QFont font(uiFamily());
  font.setPointSizeF(pointSizeForPixels(px, uiLogicalDpi()));
  switch (weight) {
    case UiWeight::regular: font.setWeight(QFont::Normal); break;
    case UiWeight::medium: font.setWeight(QFont::Medium); break;
    case UiWeight::semibold: font.setWeight(QFont::DemiBold); break;
    case UiWeight::bold: font.setWeight(QFont::Bold); break;
  }
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

double digitCellWidth(const QFont& font) {
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit)
    widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
  return widest;
}

double digitTextWidth(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  const double cell = digitCellWidth(font);
  double width = 0;
  // Characters are measured one by one, as drawDigitText draws them, so kerning plays no part.
  for (const QChar c : text) width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
  return width;
}

void drawDigitText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
  const QFont& font = painter.font();
  const QFontMetricsF metrics(font);
  const double cell = digitCellWidth(font);
  const double width = digitTextWidth(font, text);
  double x = box.left();
  if (alignment & Qt::AlignHCenter) x = box.center().x() - width / 2;
  else if (alignment & Qt::AlignRight) x = box.right() - width;
  double baseline = box.top() + metrics.ascent();
  // With ascent 12, descent 4 and centre 20, the baseline is 24 and the text spans 12 to 28.
  if (alignment & Qt::AlignVCenter) baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
  else if (alignment & Qt::AlignBottom) baseline = box.bottom() - metrics.descent();
  for (const QChar c : text) {
    const double advance = metrics.horizontalAdvance(c);
    if (c.isDigit()) {
      // A digit 5 wide in a cell of 8 starts 1.5 in, but the pen moves the full 8.
      painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
      x += cell;
    } else {
      painter.drawText(QPointF(x, baseline), QString(c));
      x += advance;
    }
  }
}

}  // namespace pellavo::gfx
