/*
 * Paints one frame of a live metric, as a number, a bar or a ring, into a new pixel buffer.
 * drawMetric sets up the bitmap and hands a Canvas to one of three drawing functions, which
 * measure their texts as Line values and place them with y pointing up. Nothing is remembered
 * between frames: the pulse, arrow, shine and rising bubble all follow from the change and the
 * elapsed time t in the MetricFrame. With a shadow, the drawing goes to a separate layer first,
 * because the shadow is made from that layer's alpha.
 */
#include "engine/content/MetricDrawing.h"

#include "engine/text/FontLibrary.h"
#include "engine/text/TextImages.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

// Positions below are the picture's: origin bottom left, y up. `at` turns
// them into the painter's rows.
struct Canvas {
  // Borrowed, so a Canvas must not outlive its painter.
  QPainter& p;
  double h;  // bitmap rows
  double y(double up) const { return h - up; }
};

// A text with its measurements, taken before drawing because the layouts need every height before
// they can place the first line.
struct Line {
  QString text;
  QFont font;
  QColor color;
  double width = 0, ascent = 0, descent = 0;
};

Line makeTextLine(const QString& text, const QFont& font, const QColor& color) {
  const QFontMetricsF m(font);
  return Line{text, font, color, m.horizontalAdvance(text), m.ascent(), m.descent()};
}

// Takes the baseline, not an edge: callers add the descent to a line's bottom or subtract the
// ascent from its top.
void drawLine(const Canvas& c, const Line& line, double x, double baseline) {
  c.p.setFont(line.font);
  c.p.setPen(line.color);
  c.p.drawText(QPointF(x, c.y(baseline)), line.text);
}

QColor rgba(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

// Multiplies the alpha the colour already has: 0.5 at opacity 0.72 becomes 0.36. The clamp turns a
// negative opacity into fully clear.
QColor withOpacity(QColor c, double opacity) {
  c.setAlphaF(float(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
  return c;
}

// Mixes all four channels in a straight line; f of 0 gives a, 1 gives b.
QColor blend(const QColor& a, const QColor& b, double f) {
  auto mix = [f](double x, double y) { return float(x + (y - x) * f); };
  return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                          mix(a.alphaF(), b.alphaF()));
}

QFont systemFont(double size, TextStyle::Weight weight) { return FontLibrary::systemFont(size, weight); }

// A line of 80 in a width of 200 starts at 60 when centred and at 120 when trailing. A line wider
// than the space gets a negative start and runs out on the left.
double alignedX(TextStyle::Align align, double width, double lineWidth) {
  switch (align) {
    case TextStyle::Align::center: return (width - lineWidth) / 2;
    case TextStyle::Align::trailing: return width - lineWidth;
    default: return 0;
  }
}

// A rectangle in picture coordinates as the painter's.
QRectF box(const Canvas& c, double x, double y, double w, double h) { return QRectF(x, c.y(y + h), w, h); }

void fillCapsule(const Canvas& c, const QColor& color, double x, double y, double w, double h) {
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(color);
  c.p.drawRoundedRect(box(c, x, y, w, h), h / 2, h / 2);
}

// Stacks label, value and arrow line, and centres the stack in the height. The arrow's line counts
// towards the stack only while it shows, so label and value sit higher for the first five seconds
// after a change.
void drawNumber(const Canvas& c, const Metric& m, const MetricFrame& f, double W, double H, double scale,
                const QColor& changeColor) {
  const double G = m.style.size * scale;
  const bool changing = f.change != 0;
  const TextAttributes valueAttrs = textAttributes(f.valueText, m.style, scale);
  QColor valueColor = rgba(m.style.color);
  // The value starts 85 % of the way to the change colour and is back to its own after 1.5
  // seconds; at 0.75 seconds the share is 42.5 %.
  if (m.arrow && changing && f.t < 1.5) valueColor = blend(valueColor, changeColor, (1 - f.t / 1.5) * 0.85);
  const Line value = makeTextLine(valueAttrs.text, valueAttrs.font, valueColor);
  const bool hasLabel = !m.label.isEmpty();
  const Line label = makeTextLine(m.label, systemFont(G * 0.34, TextStyle::Weight::semibold),
                                  withOpacity(rgba(m.style.color), 0.72));
  const bool hasArrow = m.arrow && changing && f.t < 5;
  // Built even when it is not shown; hasArrow decides whether it counts and is drawn. It stays
  // solid for four seconds and fades during the fifth, so at 4.6 its opacity is 0.4.
  const Line arrow = makeTextLine((f.change > 0 ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + f.changeText,
                                  systemFont(G * 0.3, TextStyle::Weight::bold),
                                  withOpacity(changeColor, std::min(1.0, 5 - f.t)));
  const double N = 0.12 * G;
  const double S = (hasLabel ? label.ascent + label.descent + N : 0) + value.ascent + value.descent +
                   (hasArrow ? arrow.ascent + arrow.descent + N : 0);
  // Half the free space goes below the stack and half above, which puts its top at (H + S) / 2.
  const double top = (H + S) / 2;
  const auto align = m.style.align;
  if (hasLabel) drawLine(c, label, alignedX(align, W, label.width), top - label.ascent);
  const double valueTop = hasLabel ? top - (label.ascent + label.descent) - N : top;
  const double valueBottom = valueTop - (value.ascent + value.descent);
  const double valueX = alignedX(align, W, value.width);
  // A damped swing: 1.16 at the start, about 0.98 at 0.35 seconds. By 0.8 it is within a
  // thousandth of 1, so ending it there makes no visible jump.
  const double p = m.pulse && changing && f.t < 0.8 ? 1 + 0.16 * std::exp(-6 * f.t) * std::cos(9 * f.t) : 1;
  c.p.save();
  if (p != 1) {
    // Scaling happens about the value's own centre, so it grows in place. The saved state is
    // restored before the arrow and bubble, which do not pulse.
    const QPointF centre(valueX + value.width / 2, c.y((valueTop + valueBottom) / 2));
    c.p.translate(centre);
    c.p.scale(p, p);
    c.p.translate(-centre);
  }
  drawLine(c, value, valueX, valueBottom + value.descent);
  c.p.restore();
  if (hasArrow) {
    const double arrowTop = valueBottom - N;
    drawLine(c, arrow, alignedX(align, W, arrow.width), arrowTop - (arrow.ascent + arrow.descent) + arrow.descent);
  }
  if (m.bubble && changing && f.t < 1.8) {
    const double size = G * 0.42;
    const Line bubble = makeTextLine(f.changeText, systemFont(size, TextStyle::Weight::heavy),
                                     withOpacity(changeColor, 1 - f.t / 1.8));
    // Starts at the value's top right, overlapping it by a fifth of the bubble's width, and climbs
    // as it fades out over 1.8 seconds.
    drawLine(c, bubble, valueX + value.width - 0.2 * bubble.width, valueTop + size * f.t * 1.4 + bubble.descent);
  }
}

// Draws the fill, the percentage, the text row above and the bubble. The track is already painted
// by drawMetric, with the same bar height.
void drawBar(const Canvas& c, const Metric& m, const MetricFrame& f, double W, double H, double scale,
             const QColor& changeColor) {
  const double F = m.style.size * scale * 0.4;
  const QFont barFont = systemFont(F, m.style.weight);
  // The text row appears only if the height holds three times its font size. With F at 20, a
  // height of 100 leaves a bar of 69, while a height of 50 is all bar.
  const bool textRow = 3 * F <= H;
  const double M = textRow ? H - 1.55 * F : H;
  // A fill shorter than the bar's height could not keep its round ends, so small progress is drawn
  // at that minimum: 5 % of 400 is 20, but shows as 69 on a bar 69 high. Zero draws no fill.
  const double L = f.progress == 0 ? 0 : std::max(W * f.progress, M);
  if (L > 0) {
    QPainterPath capsule;
    capsule.addRoundedRect(box(c, 0, 0, L, M), M / 2, M / 2);
    c.p.save();
    // The clip gives both the gradient and the passing shine the capsule's shape.
    c.p.setClipPath(capsule);
    const QColor accent = rgba(m.accent);
    QLinearGradient fill(QPointF(0, 0), QPointF(L, 0));
    fill.setColorAt(0, accent);
    fill.setColorAt(1, blend(accent, QColor::fromRgbF(1, 1, 1, float(accent.alphaF())), 0.35));
    c.p.fillRect(box(c, 0, 0, L, M), fill);
    if (f.change > 0 && f.t < 1.2) {
      const double s = f.t / 1.2;
      // The band is 2.5 bar heights wide and travels from just left of the fill to just past its
      // end in 1.2 seconds, dimming on the way. Only a rise sets it off.
      const double x0 = s * (2.5 * M + L) - 2.5 * M;
      QLinearGradient shine(QPointF(x0, 0), QPointF(x0 + 2.5 * M, 0));
      shine.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
      shine.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, float((1 - s) * 0.55)));
      shine.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
      c.p.fillRect(box(c, x0, 0, 2.5 * M, M), shine);
    }
    c.p.restore();
  }
  const Line mark = makeTextLine(metricPercentText(f.progress),
                                 systemFont(std::min(0.55 * M, F), TextStyle::Weight::bold), Qt::white);
  // A bar too low for the percentage goes without it.
  if (M > 1.1 * (mark.ascent + mark.descent)) {
    // The percentage sits inside the fill's right end when there is room, otherwise just after the
    // fill. The limit on the next line keeps it from running past the right edge.
    const double inside = L > M + mark.width ? L - mark.width - 0.35 * M : L + 0.3 * M;
    const double x = std::min(W - mark.width - 0.3 * M, inside);
    drawLine(c, mark, x, mark.descent + (M - mark.ascent - mark.descent) / 2);
  }
  if (textRow) {
    const double base = M + 0.3 * F;
    const QColor ink = rgba(m.style.color);
    if (!m.label.isEmpty()) {
      const Line label = makeTextLine(m.label, barFont, withOpacity(ink, 0.85));
      drawLine(c, label, 0, base + label.descent);
    }
    const Line figures = makeTextLine(f.valueText + QStringLiteral("  /  ") + f.goalText, barFont, ink);
    drawLine(c, figures, W - figures.width, base + figures.descent);
  }
  if (m.bubble && f.change != 0 && f.t < 1.8) {
    const Line bubble = makeTextLine(f.changeText, systemFont(1.1 * F, TextStyle::Weight::heavy),
                                     withOpacity(changeColor, 1 - f.t / 1.8));
    // Follows the end of the fill, but stops one font size short of the right edge.
    const double anchor = std::min(W - F, L);
    drawLine(c, bubble, anchor - 0.2 * bubble.width, M + 1.1 * F * f.t * 1.4 + bubble.descent);
  }
}

void drawRing(const Canvas& c, const Metric& m, const MetricFrame& f, double W, double H, double scale,
              const QColor& changeColor) {
  const QPointF C(W / 2, H / 2);
  const double D = std::min(W, H);
  const double B = 0.085 * D;
  // The pen straddles the circle, so half its width and two spare pixels come off the radius. For
  // a diameter of 200 the stroke is 17, the radius 89.5 and the outer edge at 98.
  const double R = D / 2 - B / 2 - 2;
  const QRectF circle = box(c, C.x() - R, C.y() - R, 2 * R, 2 * R);
  c.p.setBrush(Qt::NoBrush);
  c.p.setPen(QPen(rgba(m.track), B, Qt::SolidLine, Qt::RoundCap));
  c.p.drawEllipse(circle);
  if (f.progress > 0) {
    QPainterPath arc;
    arc.arcMoveTo(circle, 90);
    // Angles start at 90, the top, and the negative sweep runs clockwise; a progress of 0.25 ends
    // at the right.
    arc.arcTo(circle, 90, -360 * f.progress);
    c.p.setPen(QPen(rgba(m.accent), B, Qt::SolidLine, Qt::RoundCap));
    c.p.drawPath(arc);
  }
  // The value's size is capped at a fifth of the diameter to suit the space within the ring.
  const double V = std::min(0.2 * D, m.style.size * scale);
  const QColor ink = rgba(m.style.color);
  const Line value = makeTextLine(f.valueText, systemFont(V, m.style.weight), ink);
  const bool hasLabel = !m.label.isEmpty();
  const Line label = makeTextLine(m.label, systemFont(0.4 * V, TextStyle::Weight::semibold), withOpacity(ink, 0.7));
  // Label and value are centred together, with four pixels between them.
  const double K = (hasLabel ? label.ascent + label.descent + 4 : 0) + value.ascent + value.descent;
  const double p = m.pulse && f.change != 0 && f.t < 0.8 ? 1 + 0.14 * std::exp(-6 * f.t) * std::cos(9 * f.t) : 1;
  c.p.save();
  if (p != 1) {
    const QPointF centre(C.x(), c.y(C.y()));
    c.p.translate(centre);
    c.p.scale(p, p);
    c.p.translate(-centre);
  }
  drawLine(c, value, C.x() - value.width / 2, C.y() + K / 2 - (value.ascent + value.descent) + value.descent);
  if (hasLabel) drawLine(c, label, C.x() - label.width / 2, C.y() - K / 2 + label.descent);
  c.p.restore();
  if (m.bubble && f.change != 0 && f.t < 1.8) {
    const Line bubble = makeTextLine(f.changeText, systemFont(0.5 * V, TextStyle::Weight::heavy),
                                     withOpacity(changeColor, 1 - f.t / 1.8));
    // Up and to the right of the centre, as these coordinates still have y pointing up.
    const QPointF anchor = C + QPointF(0.6 * R, 0.6 * R);
    drawLine(c, bubble, anchor.x() - 0.2 * bubble.width, anchor.y() + 0.5 * V * f.t * 1.4 + bubble.descent);
  }
}

// A blurred black copy of `layer` beneath it: offset 3 down, blur 12, 50 %.
void drawShadowed(QPainter& out, const QImage& layer, double scale) {
  const int w = layer.width(), h = layer.height();
  std::vector<uint8_t> alpha(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(layer.constScanLine(y));
    // The top byte of each pixel is its alpha, the one channel the shadow needs.
    for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = uint8_t(row[x] >> 24);
  }
  blurShadowAlpha(alpha, w, h, 12 * scale / 2);
  QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
  // Moves down by whole rows; the rows above the drop keep the clear fill. At scale 2 the shadow
  // sits six rows lower.
  const int drop = int(std::lround(3 * scale));
  shadow.fill(0);
  for (int y = 0; y < h; ++y) {
    const int from = y - drop;
    if (from < 0) continue;
    auto* row = reinterpret_cast<uint32_t*>(shadow.scanLine(y));
    // Halved alpha with zero colour bytes is valid premultiplied black: alpha 200 becomes 100.
    for (int x = 0; x < w; ++x) row[x] = uint32_t(std::lround(alpha[size_t(from) * w + x] * 0.5)) << 24;
  }
  out.drawImage(0, 0, shadow);
  out.drawImage(0, 0, layer);
}

}  // namespace

QString metricPercentText(double progress) {
  // The sign comes first: 0.756 gives "%76". Progress above 1 is not capped here.
  return QStringLiteral("%") + QString::number(int64_t(std::round(progress * 100)));
}

QColor metricUpColor() {
  static const QColor c = QColor::fromRgbF(0.19f, 0.82f, 0.35f);
  return c;
}

QColor metricDownColor() {
  static const QColor c = QColor::fromRgbF(1.0f, 0.27f, 0.23f);
  return c;
}

PixelBufferRef drawMetric(const Metric& metric, const MetricFrame& frame, double width, double height,
                          double scale) {
  // Checked before the conversions to int below, which are undefined for infinite or NaN values.
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(scale)) return nullptr;
  // Rounded up, and at least 1, so a fractional size still fits. The drawing functions get the
  // unrounded size and measure from the bottom, which leaves the spare part of a row at the top.
  const int w = std::max(1, int(std::ceil(width)));
  const int h = std::max(1, int(std::ceil(height)));
  PixelBufferRef buffer = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (!buffer) return nullptr;
  buffer->clear();
  // The image is a view of the buffer's own memory, so painting on it fills the buffer that is
  // returned, without a copy.
  QImage image(buffer->plane(0), w, h, buffer->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  // A change of zero picks the down colour too, but the drawing functions use this colour only
  // when there is a change.
  const QColor changeColor = frame.change > 0 ? metricUpColor() : metricDownColor();
  QPainter out(&image);
  out.setRenderHint(QPainter::Antialiasing);
  out.setRenderHint(QPainter::TextAntialiasing);
  // The bar's track never casts the shadow.
  if (metric.display == Metric::Display::bar) {
    // These two formulas must match F and M in drawBar, or the fill and its track would differ in
    // height.
    const double F = metric.style.size * scale * 0.4;
    const double M = 3 * F <= height ? height - 1.55 * F : height;
    fillCapsule(Canvas{out, double(h)}, rgba(metric.track), 0, 0, width, M);
  }
  QImage layer;
  if (metric.style.shadow) {
    layer = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    layer.fill(0);
  }
  {
    // Begun only when there is a shadow. The block ends its life, and with it the painting on the
    // layer, before drawShadowed reads the layer's pixels.
    QPainter p;
    if (metric.style.shadow) {
      p.begin(&layer);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
    }
    QPainter& painter = metric.style.shadow ? p : out;
    const Canvas c{painter, double(h)};
    switch (metric.display) {
      case Metric::Display::number: drawNumber(c, metric, frame, width, height, scale, changeColor); break;
      case Metric::Display::bar: drawBar(c, metric, frame, width, height, scale, changeColor); break;
      case Metric::Display::ring: drawRing(c, metric, frame, width, height, scale, changeColor); break;
    }
  }
  if (metric.style.shadow) drawShadowed(out, layer, scale);
  out.end();
  return buffer;
}

}  // namespace pellavo
