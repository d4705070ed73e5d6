// Stamp captions as ready images: a big outlined word over the picture.
#include "onair/moments/engine/MomentEngine.h"

#include "support/Localized.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace pellavo::MomentEngine {

namespace {

// Weights without a case of their own, heavy among them, come out as ExtraBold.
QFont::Weight qtWeight(TextStyle::Weight w) {
  switch (w) {
    case TextStyle::Weight::regular: return QFont::Normal;
    case TextStyle::Weight::medium: return QFont::Medium;
    case TextStyle::Weight::semibold: return QFont::DemiBold;
    case TextStyle::Weight::bold: return QFont::Bold;
    default: return QFont::ExtraBold;
  }
}

// Turns a style into the part of the cache key that tells looks apart. No style gives "0" and an
// unset field gives "-", so a value left to its default never shares a key with one set
// explicitly. A style field that changes the drawing has to be listed here, or stampImage returns
// an image made for another look.
QString styleKey(const std::optional<StampStyle>& style) {
  if (!style) return QStringLiteral("0");
  const auto num = [](const std::optional<double>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
  const auto rgba = [](const std::optional<RGBA>& c) {
    return c ? QStringLiteral("%1,%2,%3,%4").arg(c->r).arg(c->g).arg(c->b).arg(c->a) : QStringLiteral("-");
  };
  const auto flag = [](const std::optional<bool>& b) { return b ? QString::number(*b) : QStringLiteral("-"); };
  return QStringList{style->font.value_or(QStringLiteral("-")),
                     style->weight ? QString::number(int(*style->weight)) : QStringLiteral("-"), rgba(style->color),
                     rgba(style->outline), num(style->outlineWidth), flag(style->uppercase), num(style->scale),
                     flag(style->shadow), num(style->place)}
      .join(QLatin1Char(';'));
}

QColor qcolor(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

// Letter size in pixels before rounding. The scale is held to 0.4 to 2, so with s = 1 a scale of 5
// gives 236 and a scale of 0.1 gives 47.2.
double stampSize(const std::optional<StampStyle>& style, double s) {
  return 118 * s * (style && style->scale ? std::clamp(*style->scale, 0.4, 2.0) : 1.0);
}
// Only an explicit false keeps the text as typed; an unset flag still upper-cases, by the app
// locale's rules.
QString stampWords(const QString& text, const std::optional<StampStyle>& style) {
  return style && style->uppercase == false ? text : appLocale().toUpper(text);
}
QColor stampFill(const std::optional<StampStyle>& style) {
  return style && style->color ? qcolor(*style->color) : QColor(Qt::white);
}
QColor stampOutline(const std::optional<StampStyle>& style) {
  return style && style->outline ? qcolor(*style->outline) : QColor(Qt::black);
}
// In hundredths of the letters' size.
double stampOutlineWidth(const std::optional<StampStyle>& style) {
  // A setting of 0 to 1 maps to 0 to 18, so 0.5 gives 9, the same as leaving it unset. Negative
  // values count as no outline.
  if (style && style->outlineWidth) return *style->outlineWidth >= 0 ? std::min(*style->outlineWidth, 1.0) * 18 : 0;
  return 9;
}

// Process-wide: the lock of this file's own cache.
std::mutex cacheLock;
// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
std::map<QString, Picture>& cache() {
  // Callers take cacheLock before calling and hold it for as long as they use the map or an
  // iterator into it.
  static std::map<QString, Picture> images;
  return images;
}

}  // namespace

// Looks the caption up, and on a miss lays it out, draws it and stores it. The lock is not held
// while drawing, so two threads may draw the same missing caption at once; the later one replaces
// an equal image.
Picture stampImage(const QString& text, const std::optional<StampStyle>& style, double s, double maxWidth) {
  // The scale counts in whole hundredths and the width in whole units, so s = 1.001 and s = 1.004
  // share one image.
  const QString key = text + QLatin1Char('|') + QString::number(int(100 * s)) + QLatin1Char('|') +
                      QString::number(int(maxWidth)) + QLatin1Char('|') + styleKey(style);
  {
    std::lock_guard guard(cacheLock);
    const auto it = cache().find(key);
    if (it != cache().end()) return it->second;
  }
  const double size = stampSize(style, s);
  QFont font;
  // A named font without a weight is set heavy, and a weight alone keeps the default family. A
  // style with neither, such as one that only sets a colour, gets Impact, or Inter Black where
  // Impact is not installed.
  if (style && style->font) {
    font = QFont(*style->font);
    font.setWeight(qtWeight(style->weight.value_or(TextStyle::Weight::heavy)));
  } else if (style && style->weight) {
    font.setWeight(qtWeight(*style->weight));
  } else if (QFontDatabase::families().contains(QStringLiteral("Impact"))) {
    font = QFont(QStringLiteral("Impact"));
  } else {
    font = QFont(QStringLiteral("Inter"));
    font.setWeight(QFont::Black);
  }
  // Qt takes only pixel sizes above zero, hence the floor of 1.
  font.setPixelSize(std::max(1, int(std::lround(size))));
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.01 * size);
  const QString shown = stampWords(text, style);
  const QColor fill = stampFill(style);
  const QColor outline = stampOutline(style);
  const double w = stampOutlineWidth(style);
  const bool shadow = !(style && style->shadow == false);

  const QFontMetricsF metrics(font);
  const QRectF measured =
      metrics.boundingRect(QRectF(0, 0, maxWidth, 4000), Qt::AlignHCenter | Qt::TextWordWrap, shown);
  // The margin leaves room for what reaches past the letters. At size 118 with s = 1 it is 35.4
  // pixels, while the widest default shadow stroke reaches about 19.3 plus its 5 pixel drop.
  const double m = 0.3 * size;
  const int width = int(std::ceil(std::min(measured.width(), maxWidth) + 2 * m));
  const int height = int(std::ceil(measured.height() + 2 * m));
  if (width <= 2 || height <= 2) return Picture();

  // The text as an outline path, line by line, centred in the frame.
  QPainterPath path;
  const QStringList lines = [&] {
    QStringList out;
    QString line;
    // Greedy wrapping: a word joins the line while the result still fits. A single word wider than
    // maxWidth stays whole on a line of its own.
    for (const QString& word : shown.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString next = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(next) > maxWidth) {
        out << line;
        line = word;
      } else {
        line = next;
      }
    }
    if (!line.isEmpty()) out << line;
    return out;
  }();
  const double frameWidth = width - 2 * m;
  // addText places text by its baseline, so the first line starts one ascent below the margin.
  double y = m + metrics.ascent();
  for (const QString& line : lines) {
    const double advance = metrics.horizontalAdvance(line);
    path.addText(QPointF(m + (frameWidth - advance) / 2, y), font, line);
    y += metrics.lineSpacing();
  }

  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is handed on; the shadow's painter is
    // closed the same way before its image is drawn.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen stroke(outline, w / 100.0 * size, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (shadow) {
      // A soft dark copy below the caption, blurred by drawing widened strokes faintly.
      QImage soft(width, height, QImage::Format_ARGB32_Premultiplied);
      soft.fill(Qt::transparent);
      {
        QPainter sp(&soft);
        sp.setRenderHint(QPainter::Antialiasing);
        const double blur = 14 * s;
        // Goes from the widest stroke to the narrowest. With s = 1 they add 28, 21, 14 and 7
        // pixels to the outline's width, and each pass has an alpha of 38, so the dark builds up
        // near the letters and thins outwards.
        for (int i = 4; i >= 1; --i) {
          QColor c(0, 0, 0, int(255 * 0.6 / 4));
          sp.setPen(QPen(c, blur * i / 2 + (w > 0.2 ? w / 100.0 * size : 0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
          sp.setBrush(c);
          sp.drawPath(path.translated(0, 5 * s));
        }
      }
      painter.drawImage(0, 0, soft);
    }
    // The stroke is centred on the letter edge, so its inner half covers part of the letters. The
    // fill has to be drawn after it to restore their full shape.
    if (w > 0.2) {
      painter.setPen(stroke);
      painter.setBrush(outline);
      painter.drawPath(path);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(path);
  }
  const Picture picture = Picture::fromImage(image);
  std::lock_guard guard(cacheLock);
  // Checked before inserting, so the map holds at most 13 images and is then emptied as a whole.
  // Pictures already returned are the callers' own values.
  if (cache().size() > 12) cache().clear();
  cache()[key] = picture;
  return picture;
}

// Describes the caption's letters through the same helpers stampImage draws with, so words, colour
// and size agree with the image. A change to the drawing's defaults belongs in those helpers.
PictureText stampLetters(const QString& text, const std::optional<StampStyle>& style, double s) {
  PictureText run;
  run.text = stampWords(text, style).simplified();
  run.color = stampFill(style);
  run.size = stampSize(style, s);
  // An unset weight counts as bold because stampImage then picks a heavy face. The comparison
  // relies on the enum running from light to heavy.
  run.bold = !style || !style->weight || *style->weight >= TextStyle::Weight::bold;
  if (stampOutlineWidth(style) > 0) run.ground = stampOutline(style);
  return run;
}

}  // namespace pellavo::MomentEngine
