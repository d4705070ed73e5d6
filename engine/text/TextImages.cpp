/*
 * Turns styled text into premultiplied pixels. A block goes through textAttributes (case, font,
 * colour), layoutTextBlock (wrapping and height) and textBlockImage (placing, shadow, then
 * letters); a ticker line takes the shorter path of textLineImage, with typographicWidth measuring
 * it beforehand. Qt lays out with y down from the top while placement is worked out with y up from
 * the bottom, so the drawing steps convert between the two.
 */
#include "engine/text/TextImages.h"

#include "engine/model/LiveBoxes.h"
#include "engine/text/FontLibrary.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

// The image borrows the buffer's memory and does not own it, so painting on it fills the buffer
// directly and the buffer must outlive the image.
QImage wrap(PixelBuffer& buffer) {
  return QImage(buffer.plane(0), buffer.width(), buffer.height(), buffer.bytesPerRow(0),
                QImage::Format_ARGB32_Premultiplied);
}

// Line feeds break lines inside one paragraph, so alignment and wrapping
// stay those of the whole block.
QString layoutText(QString text) {
  // One character replaces one character, so positions in the laid-out string still match those in
  // the attributes' text.
  text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  return text;
}

Qt::Alignment qtAlign(TextStyle::Align align) {
  switch (align) {
    case TextStyle::Align::leading: return Qt::AlignLeft;
    case TextStyle::Align::center: return Qt::AlignHCenter;
    case TextStyle::Align::trailing: return Qt::AlignRight;
  }
  return Qt::AlignLeft;
}

// Three box passes approximate a Gaussian of the given deviation.
void blurAlpha(std::vector<uint8_t>& a, int w, int h, double sigma) {
  // A deviation under half a pixel leaves the plane as it is. The vector must hold at least w × h
  // bytes.
  if (sigma < 0.5 || w < 1 || h < 1) return;
  // For sigma 5 this is sqrt(101) / 2 ≈ 5.02, so r is 5 and each box spans 11 samples.
  const int r = std::max(1, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
  std::vector<uint8_t> tmp(a.size());
  auto pass = [&](const uint8_t* src, uint8_t* dst, int count, int stride, int lines, int lineStride) {
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
      const uint8_t* s = src + static_cast<ptrdiff_t>(l) * lineStride;
      uint8_t* d = dst + static_cast<ptrdiff_t>(l) * lineStride;
      int sum = 0;
      // Samples beyond the edge count as zero but the divisor stays the full span, so alpha fades
      // out towards the borders.
      for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < count) ? s[i * stride] : 0;
      for (int i = 0; i < count; ++i) {
        d[i * stride] = static_cast<uint8_t>(sum / span);
        // The window slides by one: the sample at i - r leaves and the one at i + r + 1 enters,
        // which keeps the cost per pixel the same for any radius.
        const int out = i - r;
        const int in = i + r + 1;
        if (out >= 0) sum -= s[out * stride];
        if (in < count) sum += s[in * stride];
      }
    }
  };
  for (int k = 0; k < 3; ++k) {
    // Rows are blurred into tmp and columns back into a, the second call swapping stride and line
    // stride; each round therefore ends with its result in a.
    pass(a.data(), tmp.data(), w, 1, h, w);
    pass(tmp.data(), a.data(), h, w, w, 1);
  }
}

}  // namespace

void blurShadowAlpha(std::vector<uint8_t>& alpha, int width, int height, double sigma) {
  blurAlpha(alpha, width, height, sigma);
}

QString upperCasedForApp(const QString& text) { return appLocale().toUpper(text); }

QFont textFont(const TextStyle& style, double scale) {
  const double size = style.size * scale;
  if (style.font && !style.font->isEmpty()) {
    // A family the library cannot resolve falls through to the interface family, so a font is
    // returned in every case.
    if (auto font = FontLibrary::font(*style.font, style.weight, size)) return *font;
  }
  return FontLibrary::systemFont(size, style.weight);
}

QFont partStyleFont(const PartStyle& style, TextStyle::Weight weight, double pixelSize) {
  const TextStyle::Weight w = style.weight.value_or(weight);
  if (style.font && !style.font->isEmpty()) {
    if (auto font = FontLibrary::font(*style.font, w, pixelSize)) return *font;
  }
  return FontLibrary::systemFont(pixelSize, w);
}

TextAttributes textAttributes(const QString& text, const TextStyle& style, double scale) {
  TextAttributes a;
  a.text = style.uppercase ? upperCasedForApp(text) : text;
  a.font = textFont(style, scale);
  a.align = style.align;
  a.color = QColor::fromRgbF(float(style.color.r), float(style.color.g), float(style.color.b), float(style.color.a));
  return a;
}

std::vector<QPointF> lineOrigins(const QTextLayout& layout, double frameHeight) {
  std::vector<QPointF> origins;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    // The baseline lies y + ascent below the frame's top. In a frame 100 tall, a first line with
    // ascent 30 gets 70. The left edge comes from the natural text rectangle, so it includes the
    // alignment.
    origins.emplace_back(line.naturalTextRect().left(), frameHeight - (line.y() + line.ascent()));
  }
  return origins;
}

TextBlockLayout layoutTextBlock(const QString& text, const TextStyle& style, double wrapWidth, double scale,
                                QPaintDevice* device) {
  QString body = text;
  // Added before the attributes are made, so the placeholder gets the style's font and the empty
  // line its normal height.
  if (body.isEmpty() || body.endsWith(QLatin1Char('\n'))) body += QChar(0x200B);
  TextBlockLayout block;
  block.attributes = textAttributes(body, style, scale);
  block.layout = std::make_unique<QTextLayout>(layoutText(block.attributes.text), block.attributes.font, device);
  QTextLayout& layout = *block.layout;
  QTextOption option(qtAlign(block.attributes.align));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width has to be set before the height is read, because setting it is what fills the line
    // with text.
    line.setLineWidth(wrapWidth);
    line.setPosition(QPointF(0, y));
    y += line.height();
    block.naturalWidth = std::max(block.naturalWidth, line.naturalTextWidth());
  }
  layout.endLayout();
  block.height = y;
  return block;
}

std::optional<TextBitmap> textBlockImage(const QString& text, const TextStyle& style, double width, double height,
                                         double scale) {
  // The margin gives the shadow and overhanging letters room outside the box: 16 pixels per side
  // at scale 1 with a shadow, 2 without. It is returned with the bitmap so the caller can offset
  // it.
  const int pad = int(std::ceil((style.shadow ? 16 : 2) * scale));
  const int bw = std::max(1, int(std::ceil(width + 2 * pad)));
  const int bh = std::max(1, int(std::ceil(height + 2 * pad)));
  PixelBufferRef buffer = PixelBuffer::make(bw, bh, PixelFormat::bgra);
  if (!buffer) return std::nullopt;
  buffer->clear();
  QImage image = wrap(*buffer);
  if (image.isNull()) return std::nullopt;

  // The text keeps 6% of its size free on both sides: at size 100 and scale 1, a box 400 wide
  // wraps at 388.
  const double inset = style.size * scale * 0.06;
  const double textWidth = std::max(width - 2 * inset, 1.0);
  TextBlockLayout block = layoutTextBlock(text, style, textWidth, scale, &image);
  const TextAttributes& attrs = block.attributes;
  QTextLayout& layout = *block.layout;
  const double y = block.height;
  const double frame = std::ceil(y) + 4;
  const auto origins = lineOrigins(layout, frame);

  double bottom = 0;  // of the text frame inside the bitmap, from the bitmap's bottom
  switch (style.vertical) {
    case TextStyle::Align::leading: bottom = height + pad - frame; break;
    case TextStyle::Align::trailing: bottom = pad; break;
    case TextStyle::Align::center: {
      // Centres the span from the first line's capital tops to the last baseline, not the line
      // boxes. With cap 70, baselines at 150 and 30, height 300 and pad 16, bottom is 166 - 125 =
      // 41; the span then runs from 71 to 261, with its middle at 166, the centre of the box.
      const double cap = QFontMetricsF(attrs.font, &image).capHeight();
      const double f = origins.empty() ? frame : origins.front().y();
      const double l = origins.empty() ? 0 : origins.back().y();
      bottom = pad + height / 2 - (cap + f + l) / 2;
      break;
    }
  }
  const QPointF topLeft(inset + pad, bh - bottom - frame);

  if (style.shadow) {
    // The shadow is drawn first, beneath the text, as a blurred black copy.
    QImage alpha(bw, bh, QImage::Format_Alpha8);
    alpha.fill(0);
    {
      // The inner scope ends the painter before the rows are read. The pen is opaque, so the
      // shadow's strength does not depend on the alpha of the text colour.
      QPainter p(&alpha);
      p.setRenderHint(QPainter::TextAntialiasing);
      p.setPen(Qt::black);
      layout.draw(&p, topLeft + QPointF(0, kTextShadowDrop * scale));
    }
    std::vector<uint8_t> a(static_cast<size_t>(bw) * bh);
    // Copied row by row because QImage pads its scan lines to four bytes, while the blur expects
    // rows of exactly bw bytes.
    for (int r = 0; r < bh; ++r) std::memcpy(a.data() + static_cast<size_t>(r) * bw, alpha.constScanLine(r), bw);
    blurAlpha(a, bw, bh, kTextShadowBlur * scale / 2);
    for (int r = 0; r < bh; ++r) {
      auto* row = reinterpret_cast<uint32_t*>(buffer->row(r));
      const uint8_t* src = a.data() + static_cast<size_t>(r) * bw;
      // Only the alpha byte is set, which is black in premultiplied form; full coverage 255
      // becomes 140. This overwrites the pixels, so it must come before the letters are painted.
      for (int x = 0; x < bw; ++x) row[x] = uint32_t(std::lround(src[x] * kTextShadowAlpha)) << 24;
    }
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(attrs.color);
  layout.draw(&painter, topLeft);
  painter.end();
  return TextBitmap{std::move(buffer), pad};
}

namespace {

void layOneLine(QTextLayout& layout, const TextAttributes& attributes) {
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setPosition(QPointF(0, 0));
  layout.endLayout();
  (void)attributes;
}

const QImage& measuringDevice() {
  static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  return device;
}

}  // namespace

double typographicWidth(const TextAttributes& attributes) {
  QString text = attributes.text;
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The layout takes a non-const device, hence the cast; the shared one-pixel image only supplies
  // the resolution and is not painted on.
  QTextLayout layout(text, attributes.font, const_cast<QImage*>(&measuringDevice()));
  layOneLine(layout, attributes);
  return layout.lineCount() ? layout.lineAt(0).horizontalAdvance() : 0;
}

PixelBufferRef textLineImage(const TextAttributes& attributes, double width, double height) {
  const int bw = std::max(1, int(std::ceil(width)));
  const int bh = std::max(1, int(std::ceil(height)));
  PixelBufferRef buffer = PixelBuffer::make(bw, bh, PixelFormat::bgra);
  if (!buffer) return nullptr;
  buffer->clear();
  QImage image = wrap(*buffer);
  QString text = attributes.text;
  // A line feed becomes a space here as in typographicWidth, so the measured width fits the drawn
  // line.
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QTextLayout layout(text, attributes.font, &image);
  layOneLine(layout, attributes);
  if (layout.lineCount() == 0) return buffer;
  const QTextLine line = layout.lineAt(0);
  const double a = line.ascent();
  const double d = line.descent();
  // Centres ascent plus descent in the height. For height 40, ascent 24 and descent 8 the baseline
  // is 12 above the bottom, and the line is drawn from 40 - 12 - 24 = 4 below the top.
  const double baselineFromBottom = (height - (a + d)) / 2 + d;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(attributes.color);
  layout.draw(&painter, QPointF(0, bh - baselineFromBottom - a));
  return buffer;
}

}  // namespace pellavo
