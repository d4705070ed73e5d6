/*
 * Sets and draws text and avatars for page views and scripts, in units where one point is one
 * unit. Styled text is a list of runs; layoutOf turns the runs into a QTextLayout measured on the
 * shared text device, Line wraps a single laid-out line, and breakLines and truncateEnd build on
 * both to fit text to a width. Fonts come from Style::font, whose process-wide cache sits behind a
 * mutex. The installed families are looked up once, so fonts the program adds must be registered
 * before the first text is styled.
 */
#include "kits/overlays/pagekit/PageKit.h"

#include "engine/livedata/RemoteImages.h"

#include <QDir>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

namespace pellavo {

// Reads 0xRRGGBB and ignores higher bits. An alpha that is not finite counts as opaque, and others
// are clamped to 0…1.
QColor colorFromRGBInt(int64_t rgb, double alpha) {
  QColor c((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
  c.setAlphaF(static_cast<float>(std::clamp(std::isfinite(alpha) ? alpha : 1.0, 0.0, 1.0)));
  return c;
}

std::optional<QString> interFamily() {
  // The static keeps the first answer, "none" included, for the life of the process.
  static const std::optional<QString> family = []() -> std::optional<QString> {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"Inter", "Inter Variable"})
      if (families.contains(QString::fromLatin1(name))) return QString::fromLatin1(name);
    return std::nullopt;
  }();
  return family;
}

bool robotoAvailable() {
  static const bool available = QFontDatabase::families().contains(QStringLiteral("Roboto"));
  return available;
}

// Process-wide: a paint device made once for measuring text.
QPaintDevice* textDevice() {
  // The image is never deleted, so layouts that hold this pointer stay valid even while statics
  // are being destroyed. 2835 dots per metre times 0.0254 is 72.009, which gives 72 dpi.
  static QImage* device = [] {
    auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    image->setDotsPerMeterX(kTextDotsPerMeter);
    image->setDotsPerMeterY(kTextDotsPerMeter);
    return image;
  }();
  return device;
}

namespace PageKit {

namespace {

// Steps for a family asked for by name, the only ones that reach Light: 300 gives Light, 301 gives
// Normal, 800 and up ExtraBold.
QFont::Weight traitWeight(int weight) {
  if (weight < 301) return QFont::Light;
  if (weight < 500) return QFont::Normal;
  if (weight < 600) return QFont::Medium;
  if (weight < 700) return QFont::DemiBold;
  if (weight < 800) return QFont::Bold;
  return QFont::ExtraBold;
}

// Steps for Inter and for the Roboto default; they stop at Bold, so 900 draws like 700.
QFont::Weight fourSteps(int weight) {
  if (weight < 500) return QFont::Normal;
  if (weight < 600) return QFont::Medium;
  if (weight < 700) return QFont::DemiBold;
  return QFont::Bold;
}

// Same steps as fourSteps, but 800 and up become ExtraBold.
QFont::Weight systemWeight(int weight) {
  if (weight < 800) return fourSteps(weight);
  return QFont::ExtraBold;
}

QString systemFamily() { return interFamily().value_or(QStringLiteral("DejaVu Sans")); }

QFont makeFont(const QString& family, QFont::Weight weight, bool italic, double size) {
  QFont font(family);
  font.setWeight(weight);
  font.setItalic(italic);
  font.setPointSizeF(size);
  // Hinting fits glyphs to the pixel grid of the nominal size, which would not match text drawn
  // through the painter's scale.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
  return font;
}

QString joined(const AttributedText& text) {
  QString s;
  for (const Run& r : text) s += r.text;
  return s;
}

// The runs covering [from, to) of the joined text.
AttributedText slice(const AttributedText& text, qsizetype from, qsizetype to) {
  // Positions are UTF-16 units of the joined text, and `at` is where the current run starts. For
  // runs "ab" and "cde", the slice from 1 to 4 is "b" and "cd"; runs outside the range leave
  // nothing behind.
  AttributedText out;
  qsizetype at = 0;
  for (const Run& r : text) {
    const qsizetype start = std::max(from, at);
    const qsizetype end = std::min(to, at + r.text.size());
    if (start < end) out.push_back(Run{r.text.mid(start - at, end - start), r.font, r.color});
    at += r.text.size();
  }
  return out;
}

// Returns a layout with its formats set but no lines yet; the caller still has to run beginLayout,
// createLine and endLayout.
std::shared_ptr<QTextLayout> layoutOf(const AttributedText& text) {
  QString s = joined(text);
  // QTextLayout breaks lines at this separator, not at '\n'. One unit replaces one unit, so the
  // run offsets below and positions in the joined text still agree.
  s.replace(QLatin1Char('\n'), QChar::LineSeparator);
  auto layout = std::make_shared<QTextLayout>(s, text.empty() ? QFont() : text.front().font, textDevice());
  QList<QTextLayout::FormatRange> formats;
  qsizetype at = 0;
  for (const Run& r : text) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(at);
    range.length = static_cast<int>(r.text.size());
    range.format.setFont(r.font);
    range.format.setForeground(r.color);
    formats.append(range);
    at += r.text.size();
  }
  layout->setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  return layout;
}

}  // namespace

QFont Style::font(int weight, bool italic, bool system, bool inter, const std::optional<QString>& family,
                  double size) {
  using Key = std::tuple<int, bool, bool, bool, QString, bool, double>;
  static std::mutex lock;
  static std::map<Key, QFont> cache;
  // has_value() is part of the key so that no family and an empty family name do not share an
  // entry.
  const Key key{weight, italic, system, inter, family.value_or(QString()), family.has_value(), size};
  {
    // The lock is released while the font is built. Two threads may then build the same font, and
    // emplace simply keeps the first.
    std::lock_guard guard(lock);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  QFont font;
  // A named family wins over the flags. Inter is used when asked for and installed, Roboto when
  // neither flag is set, and the system family for the rest, including a request for Inter that
  // cannot be met. The Inter and system branches always give upright text.
  if (family) {
    font = makeFont(*family, traitWeight(weight), italic, size);
  } else if (inter && interFamily()) {
    font = makeFont(*interFamily(), fourSteps(weight), false, size);
  } else if (!system && !inter) {
    font = makeFont(robotoAvailable() ? QStringLiteral("Roboto") : systemFamily(), fourSteps(weight), italic, size);
  } else {
    font = makeFont(systemFamily(), systemWeight(weight), false, size);
  }
  std::lock_guard guard(lock);
  // Emptying the whole cache bounds it; callers hold their own QFont copies, so nothing they use
  // goes away.
  if (cache.size() > 2000) cache.clear();
  cache.emplace(key, font);
  return font;
}

AttributedText attributedText(const QString& text, const Style& style) {
  return AttributedText{Run{text, style.font(), style.color}};
}

Line::Line(const AttributedText& text) : layout_(layoutOf(text)) {
  QTextOption option;
  // Replaces the word wrapping that layoutOf sets. Only one line is created below, so text after a
  // line separator is neither measured nor drawn.
  option.setWrapMode(QTextOption::NoWrap);
  layout_->setTextOption(option);
  layout_->beginLayout();
  QTextLine line = layout_->createLine();
  if (line.isValid()) {
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
  }
  layout_->endLayout();
  if (line.isValid()) {
    width_ = line.horizontalAdvance();
    ascent_ = line.ascent();
  }
}

QString Line::text() const { return layout_->text(); }

std::vector<Line::Piece> Line::pieces() const {
  std::vector<Piece> out;
  if (layout_->lineCount() < 1) return out;
  const QTextLine line = layout_->lineAt(0);
  const QString all = layout_->text();
  for (const QTextLayout::FormatRange& range : layout_->formats()) {
    if (range.length <= 0) continue;
    Piece piece;
    piece.run = Run{all.mid(range.start, range.length), range.format.font(), range.format.foreground().color()};
    // In right-to-left text the end of a run lies left of its start, so the two positions are put
    // in order.
    const double a = line.cursorToX(range.start), b = line.cursorToX(range.start + range.length);
    piece.left = std::min(a, b);
    piece.right = std::max(a, b);
    out.push_back(std::move(piece));
  }
  return out;
}

double Line::descent() const { return layout_->lineCount() > 0 ? layout_->lineAt(0).descent() : 0; }

void Line::draw(QPainter& painter, double x, double baseline) const {
  // QTextLayout draws from the top of the line, so the ascent is taken off to put the baseline
  // where the caller wants it.
  layout_->draw(&painter, QPointF(x, baseline - ascent_));
}

double typographicWidth(const AttributedText& text) { return Line(text).width(); }

std::optional<AttributedText> truncateEnd(const AttributedText& text, double width) {
  if (typographicWidth(text) <= width) return text;
  const QString s = joined(text);
  if (s.isEmpty() || text.empty()) return std::nullopt;
  const Run& last = text.back();
  const Run ellipsis{QStringLiteral("…"), last.font, last.color};
  std::vector<qsizetype> bounds;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  // The first boundary found is the end of the first character, so every cut keeps at least one
  // character and never splits one.
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) bounds.push_back(at);
  // Measures the text together with the ellipsis instead of adding widths, so shaping between them
  // is counted.
  auto fits = [&](qsizetype end) {
    AttributedText candidate = slice(text, 0, end);
    candidate.push_back(ellipsis);
    return typographicWidth(candidate) <= width;
  };
  // Binary search for the longest start that fits, taking width to grow with length: 100
  // characters need at most 7 layouts. `best` stays -1 when nothing fits.
  qsizetype lo = 0, hi = static_cast<qsizetype>(bounds.size()) - 1, best = -1;
  while (lo <= hi) {
    const qsizetype mid = (lo + hi) / 2;
    if (fits(bounds[static_cast<size_t>(mid)])) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (best < 0) return std::nullopt;
  AttributedText out = slice(text, 0, bounds[static_cast<size_t>(best)]);
  out.push_back(ellipsis);
  return out;
}

std::vector<Line> breakLines(const AttributedText& text, int maxLines, double firstWidth, double laterWidth) {
  std::vector<Line> lines;
  const QString s = joined(text);
  if (s.isEmpty() || maxLines < 1) return lines;
  // The floor also catches zero, negative and non-finite widths.
  firstWidth = std::max(24.0, std::isfinite(firstWidth) ? firstWidth : 24.0);
  laterWidth = std::max(24.0, std::isfinite(laterWidth) ? laterWidth : 24.0);
  std::shared_ptr<QTextLayout> layout = layoutOf(text);
  std::vector<std::pair<qsizetype, qsizetype>> ranges;
  layout->beginLayout();
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(ranges.empty() ? firstWidth : laterWidth);
    qsizetype start = line.textStart();
    qsizetype length = line.textLength();
    if (length <= 0) length = s.size() - start;  // a break of no characters takes the rest
    ranges.emplace_back(start, length);
    // Stopping here can leave text beyond the last range; the loop below detects that and shortens
    // the last line.
    if (static_cast<int>(ranges.size()) >= maxLines) break;
  }
  layout->endLayout();
  auto trimmed = [&](qsizetype from, qsizetype to) {
    // The space a line breaks at is not part of its width.
    while (to > from && (s[to - 1] == QLatin1Char('\n') || s[to - 1] == QChar::LineSeparator || s[to - 1].isSpace())) --to;
    return slice(text, from, to);
  };
  for (size_t i = 0; i < ranges.size(); ++i) {
    const auto [start, length] = ranges[i];
    const bool last = i + 1 == ranges.size();
    const double width = i == 0 ? firstWidth : laterWidth;
    // True when the line limit ended the loop early. The last line then starts at its own range
    // but takes everything up to the end of the text, for truncateEnd to cut.
    if (last && start + length < s.size()) {
      AttributedText rest = slice(text, start, s.size());
      // Line shows nothing past a line break, so the remaining paragraphs are joined with spaces
      // to run on as one line.
      for (Run& r : rest) r.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
      const std::optional<AttributedText> cut = truncateEnd(rest, width);
      lines.emplace_back(cut ? *cut : rest);
    } else {
      lines.emplace_back(trimmed(start, start + length));
    }
  }
  return lines;
}

// "@ali " and "ali" get the same colour, as '@' and spaces are stripped from both ends. The hash
// wraps at 32 bits; "a" gives 5381 * 33 + 97 = 177670, so index 0. A name with nothing left gets
// 1. kitNameColor hashes differently, so an author's name colour need not match this one.
int avatarColorIndex(const QString& name) {
  QString trimmed = name;
  auto strip = [](QChar c) { return c == QLatin1Char('@') || c.isSpace(); };
  while (!trimmed.isEmpty() && strip(trimmed.front())) trimmed.remove(0, 1);
  while (!trimmed.isEmpty() && strip(trimmed.back())) trimmed.chop(1);
  if (trimmed.isEmpty()) return 1;
  uint32_t hash = 5381;
  for (uint scalar : trimmed.toUcs4()) hash = hash * 33 + scalar;
  return static_cast<int>(hash % 10);
}

void drawAvatar(QPainter& painter, const std::optional<QImage>& picture, const QString& name, const QRectF& rect) {
  if (!rect.isValid()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath disc;
  disc.addEllipse(rect);
  if (picture && !picture->isNull() && picture->width() > 0 && picture->height() > 0) {
    // Intersecting keeps a clip the caller has already set.
    painter.setClipPath(disc, Qt::IntersectClip);
    // The larger ratio makes the picture cover the disc. A 200 × 100 picture in a 50 × 50 rect
    // scales by 0.5 to 100 × 50, and the clip removes 25 from each side.
    const double s = std::max(rect.width() / picture->width(), rect.height() / picture->height());
    const QSizeF size(picture->width() * s, picture->height() * s);
    painter.drawImage(QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size), *picture);
    painter.restore();
    return;
  }
  static constexpr int64_t kColors[10] = {0xFF8A4C, 0xFFC93C, 0x7EE07A, 0x45D4C8, 0x62B0FF,
                                          0xA88BFF, 0xFF79C6, 0xFF6B6B, 0xB8E05A, 0x5CE1FF};
  painter.fillPath(disc, colorFromRGBInt(kColors[avatarColorIndex(name)]));
  QString trimmed = name.trimmed();
  while (trimmed.startsWith(QLatin1Char('@'))) trimmed.remove(0, 1);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  // A whole grapheme is taken, so an accent or a joined emoji stays with its base. An empty name
  // leaves the plain disc.
  const qsizetype first = finder.toNextBoundary();
  const QString initial = first > 0 ? trimmed.left(first).toUpper() : QString();
  if (!initial.isEmpty()) {
    const QFont font = Style::font(600, false, true, false, std::nullopt, rect.height() * 0.45);
    Line line(AttributedText{Run{initial, font, QColor(255, 255, 255)}});
    const QFontMetricsF metrics(font, textDevice());
    // Centres the span from ascent to descent: with 18 and 4 the baseline lies 7 below the middle,
    // leaving 11 above and 11 below.
    const double baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    line.draw(painter, rect.center().x() - line.width() / 2, baseline);
  }
  painter.restore();
}

int readyPictureCount(const std::vector<std::optional<QString>>& addresses) {
  int ready = 0;
  for (const auto& address : addresses)
    if (address && !address->isEmpty() && RemoteImages::shared().image(*address)) ++ready;
  return ready;
}

void writeSheet(const QString& name, int start, const std::vector<QImage>& frames, const QString& folder) {
  if (start < 0 || start >= int(frames.size())) return;
  const int count = int(frames.size()) - start;
  // Rounds up, so 4 frames take 2 rows.
  const int rows = (count + 2) / 3;
  QImage sheet(2880, rows * 540, QImage::Format_ARGB32_Premultiplied);
  if (sheet.isNull()) return;
  sheet.fill(Qt::transparent);
  {
    // The inner block ends the painter before the sheet is saved.
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Frame 4 of the sheet, counting from 0, lands in column 1 of row 1, at (960, 540). Each frame
    // is stretched to its cell whatever its shape.
    for (int i = 0; i < count; ++i)
      p.drawImage(QRectF((i % 3) * 960, (i / 3) * 540, 960, 540), frames[size_t(start + i)]);
  }
  (void)sheet.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

}  // namespace PageKit

}  // namespace pellavo
