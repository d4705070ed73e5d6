#include "speech/captions/draw/CaptionArt.h"

#include "engine/text/FontLibrary.h"
#include "platform/picture/PictureTexts.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pellavo {

namespace {

QColor rgba(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

QString number(const std::optional<double>& v) { return v ? QString::number(*v, 'g', 17) : u"-"_s; }
QString color(const std::optional<RGBA>& c) {
  return c ? u"%1,%2,%3,%4"_s.arg(c->r, 0, 'g', 17).arg(c->g, 0, 'g', 17).arg(c->b, 0, 'g', 17).arg(c->a, 0, 'g', 17)
           : u"-"_s;
}

// Stable within a run: every field of the style written out.
size_t styleHash(const std::optional<PartStyle>& style) {
  if (!style) return 0;
  const PartStyle& s = *style;
  const QString text = QStringList{s.font.value_or(u"-"_s),
                                   s.weight ? QString::number(int(*s.weight)) : u"-"_s,
                                   color(s.color),
                                   color(s.nameColor),
                                   color(s.fill),
                                   color(s.border),
                                   number(s.borderWidth),
                                   number(s.radius),
                                   s.shadow ? QString::number(*s.shadow) : u"-"_s,
                                   s.uppercase ? QString::number(*s.uppercase) : u"-"_s}
                           .join(u'|');
  return std::max<size_t>(1, qHash(text));
}

const char* lookName(CaptionBox::Look l) { return EnumText<CaptionBox::Look>::names[size_t(l)]; }
const char* alignName(CaptionBox::Align a) { return EnumText<CaptionBox::Align>::names[size_t(a)]; }

TextStyle::Weight weightFor(CaptionBox::Look look, CaptionArt::Role role, const PartStyle& style) {
  if (role == CaptionArt::Role::speech && style.weight) return *style.weight;
  switch (look) {
    case CaptionBox::Look::box:
      return role == CaptionArt::Role::speech ? TextStyle::Weight::semibold : TextStyle::Weight::medium;
    case CaptionBox::Look::clean: return TextStyle::Weight::bold;
    case CaptionBox::Look::highlight: return TextStyle::Weight::heavy;
  }
  return TextStyle::Weight::semibold;
}

// A soft shadow of `shape`'s alpha: blurred, tinted and moved (y down).
void drawShadow(QPainter& p, const QImage& shape, QColor tint, double blur, double dy) {
  if (tint.alphaF() <= 0) return;
  cv::Mat alpha(shape.height(), shape.width(), CV_8UC1);
  for (int y = 0; y < shape.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
    auto* out = alpha.ptr<uint8_t>(y);
    for (int x = 0; x < shape.width(); ++x) out[x] = uint8_t(qAlpha(row[x]));
  }
  const double sigma = std::max(0.1, blur / 2);
  cv::GaussianBlur(alpha, alpha, cv::Size(0, 0), sigma);
  QImage shadow(shape.size(), QImage::Format_ARGB32_Premultiplied);
  const double a = tint.alphaF();
  for (int y = 0; y < shape.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    const auto* in = alpha.ptr<uint8_t>(y);
    for (int x = 0; x < shape.width(); ++x) {
      const double k = in[x] / 255.0 * a;
      row[x] = qRgba(int(tint.red() * k), int(tint.green() * k), int(tint.blue() * k), int(255 * k));
    }
  }
  p.drawImage(QPointF(0, dy), shadow);
}

}  // namespace

namespace CaptionArt {

QColor translationColor() {
  static const QColor c = QColor::fromRgbF(1.0f, 0.88f, 0.6f, 0.98f);
  return c;
}

QString key(const QString& text, const CaptionBox& box, bool highlight, Role role, double width, double scale) {
  return QStringList{text,
                     QString::fromLatin1(lookName(box.look)),
                     QString::number(int64_t(box.size * 10)),
                     QString::number(box.lines),
                     QString::fromLatin1(alignName(box.align)),
                     QString::number(int64_t(box.background * 100)),
                     box.accent,
                     QString::number(styleHash(box.style)),
                     highlight ? u"true"_s : u"false"_s,
                     role == Role::speech ? u"speech"_s : u"translation"_s,
                     QString::number(int64_t(width)),
                     QString::number(int64_t(scale * 1000))}
      .join(u'|');
}

namespace {

MadeRef setAt(const QString& original, const CaptionBox& box, bool highlight, Role role, double width, double scale) {
  const PartStyle style = box.style.value_or(PartStyle{});
  QString text = original;
  if (style.uppercase.value_or(false)) {
    const QString upper = appLocale().toUpper(original);
    if (upper.size() == original.size()) text = upper;
  }
  const double fs = box.size * scale * (role == Role::speech ? 1.0 : 0.8);
  if (!(fs > 0) || !std::isfinite(fs)) return nullptr;
  const TextStyle::Weight weight = weightFor(box.look, role, style);
  QFont font = FontLibrary::systemFont(fs, weight);
  if (style.font)
    if (auto f = FontLibrary::font(*style.font, weight, fs)) font = *f;
  const bool isBox = box.look == CaptionBox::Look::box;
  const double hpad = (isBox ? 0.44 : 0.1) * fs;
  const double vpad = (isBox ? 0.17 : 0.04) * fs;
  const double gap = (isBox ? 0.12 : 0.02) * fs;
  const double layoutWidth = std::max(3 * fs, width - 2 * hpad);

  QColor textColor = role == Role::speech ? (style.color ? rgba(*style.color) : QColor::fromRgbF(1, 1, 1, 0.97f))
                                                : (style.nameColor ? rgba(*style.nameColor) : translationColor());
  const QColor plate = style.fill ? rgba(*style.fill) : QColor::fromRgbF(0.035f, 0.038f, 0.05f, 1);
  const QColor outline = style.border ? rgba(*style.border)
                                      : QColor::fromRgbF(0, 0, 0, box.look == CaptionBox::Look::clean ? 0.55f : 0.92f);

  // The look check's planted fault: the words a fifth of the way from what they lie on.
  if (pictureFaultPlanted(u"caption"_s)) {
    const QColor under = isBox ? plate : outline;
    textColor = QColor::fromRgbF(under.redF() * 0.8f + textColor.redF() * 0.2f,
                                 under.greenF() * 0.8f + textColor.greenF() * 0.2f,
                                 under.blueF() * 0.8f + textColor.blueF() * 0.2f, textColor.alphaF());
  }

  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  if (box.look == CaptionBox::Look::highlight && highlight)
    if (auto range = lastWordRange(text)) {
      QTextLayout::FormatRange f;
      f.start = int(range->first);
      f.length = int(range->second);
      f.format.setForeground(captionAccentColor(box.accent));
      formats << f;
    }
  layout.setFormats(formats);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(layoutWidth);
  }
  layout.endLayout();
  const int count = layout.lineCount();
  if (count == 0) return nullptr;

  auto made = std::make_shared<Made>();
  made->rows = std::min<int>(count, int(std::max<int64_t>(box.lines, 1)));
  made->first = count - made->rows;
  for (int i = 0; i < count; ++i) made->lineStarts.push_back(layout.lineAt(i).textStart());
  const QFontMetricsF metrics(font);
  const double lineHeight = std::ceil(metrics.ascent() + metrics.descent());
  const double cell = lineHeight + 2 * vpad;
  made->advance = cell + gap;
  made->width = width;
  const double blockHeight = made->rows * made->advance - gap;
  const double M = std::ceil(30 * scale);
  made->margin = M;
  if (!(width > 0) || !(blockHeight > 0)) return nullptr;
  const QSize size(int(std::ceil(width + 2 * M)), int(std::ceil(blockHeight + 2 * M)));
  if (size.width() > 16384 || size.height() > 16384) return nullptr;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return nullptr;
  image.fill(Qt::transparent);
  const bool shadows = style.shadow.value_or(true);
  QPainter p(&image);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  for (int i = 0; i < made->rows; ++i) {
    const QTextLine line = layout.lineAt(made->first + i);
    const double lineWidth = std::min(width, line.naturalTextWidth() + 2 * hpad);
    const double x = box.align == CaptionBox::Align::leading  ? 0
                     : box.align == CaptionBox::Align::center ? (width - lineWidth) / 2
                                                              : width - lineWidth;
    const double top = M + i * made->advance;  // y down
    const QPointF origin(M + x + hpad - line.x(), top + vpad + (lineHeight - metrics.descent()) - line.ascent());
    if (isBox) {
      const double radius =
          std::min(cell / 2, style.radius ? std::clamp(*style.radius, 0.0, 1.0) * cell / 2 : 0.3 * fs);
      QPainterPath plateShape;
      plateShape.addRoundedRect(QRectF(M + x, top, lineWidth, cell), radius, radius);
      QColor fill = plate;
      fill.setAlphaF(float(plate.alphaF() * std::max(box.background, 0.15)));
      if (shadows) {
        QImage shape(size, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter sp(&shape);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.fillPath(plateShape, Qt::black);
        sp.end();
        drawShadow(p, shape, QColor::fromRgbF(0, 0, 0, float(std::clamp(box.background * 0.28, 0.0, 1.0))), 14 * scale,
                   3 * scale);
      }
      p.fillPath(plateShape, fill);
    } else {
      const double stroke = fs * (style.borderWidth ? std::clamp(*style.borderWidth * 2, 0.0, 40.0)
                                                    : (box.look == CaptionBox::Look::clean ? 7.0 : 16.0)) / 100;
      QPainterPath glyphs;
      const QString piece = text.mid(line.textStart(), line.textLength());
      glyphs.addText(origin + QPointF(line.x(), line.y() + line.ascent()), font, piece);
      const QPen pen(outline, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      if (shadows && stroke > 0) {
        QImage shape(size, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter sp(&shape);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.strokePath(glyphs, QPen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        sp.fillPath(glyphs, Qt::black);
        sp.end();
        drawShadow(p, shape, QColor::fromRgbF(0, 0, 0, 0.7f),
                   (box.look == CaptionBox::Look::clean ? 16 : 10) * scale, 2 * scale);
      }
      if (stroke > 0) p.strokePath(glyphs, pen);
    }
    p.setPen(textColor);
    line.draw(&p, origin);
    if (pictureTextsKept())
      made->lines.push_back({text.mid(line.textStart(), line.textLength()).trimmed(),
                             QRectF(x, size.height() - top - cell - M, lineWidth, cell)});
  }
  p.end();
  if (pictureTextsKept()) {
    made->ink = textColor;
    const bool outlined = !isBox && (style.borderWidth ? *style.borderWidth > 0 : true);
    if (outlined) made->ground = outline;
    made->pixelSize = fs;
    made->bold = weight >= TextStyle::Weight::bold;
  }
  made->pixels = image;
  made->image = Picture::fromImage(image).translated(-M, -M);
  return made;
}

// The art set at the full size made `scale` times as large: its picture
// smoothed down, its measures with it.
MadeRef shrunk(const Made& full, double scale) {
  const QSize size(std::max(1, int(std::lround(full.pixels.width() * scale))),
                   std::max(1, int(std::lround(full.pixels.height() * scale))));
  auto made = std::make_shared<Made>(full);
  made->pixels = full.pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (made->pixels.isNull()) return nullptr;
  made->width = full.width * scale;
  made->advance = full.advance * scale;
  made->margin = full.margin * scale;
  for (Made::Line& line : made->lines)
    line.box = QRectF(line.box.x() * scale, line.box.y() * scale, line.box.width() * scale, line.box.height() * scale);
  made->pixelSize = full.pixelSize * scale;
  made->image = Picture::fromImage(made->pixels).translated(-made->margin, -made->margin);
  return made;
}

}  // namespace

MadeRef make(const QString& text, const CaptionBox& box, bool highlight, Role role, double width, double scale) {
  // Below the full size the words are set at the full size and then made
  // smaller: a font's widths do not shrink in proportion at small sizes, so
  // words set small would break their lines elsewhere, and run wider, than
  // the program and the export at full size do.
  if (scale > 0 && scale < 1) {
    const MadeRef full = setAt(text, box, highlight, role, width / scale, 1.0);
    return full ? shrunk(*full, scale) : nullptr;
  }
  return setAt(text, box, highlight, role, width, scale);
}

}  // namespace CaptionArt

std::optional<std::pair<qsizetype, qsizetype>> lastWordRange(const QString& text) {
  auto blank = [&](qsizetype i) { return text[i].isSpace() || text[i].isSurrogate(); };
  qsizetype end = text.size();
  while (end > 0 && blank(end - 1)) --end;
  if (end == 0) return std::nullopt;
  qsizetype start = end;
  while (start > 0 && !(text[start - 1].isSpace() || text[start - 1] == u'\n')) --start;
  return std::pair{start, end - start};
}

QColor captionAccentColor(const QString& accent) {
  bool ok = false;
  const uint v = accent.size() == 7 && accent.startsWith(u'#') ? accent.mid(1).toUInt(&ok, 16) : 0;
  if (!ok) return QColor::fromRgbF(1.0f, 0.8f, 0.0f);  // the system yellow
  return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

QString capitalizedFirstLetter(const QString& text) {
  if (text.isEmpty()) return text;
  const qsizetype n = text[0].isHighSurrogate() && text.size() > 1 ? 2 : 1;
  return appLocale().toUpper(text.left(n)) + text.mid(n);
}

}  // namespace pellavo
