/*
 * Draws the pictures that interaction nodes are made of and keeps them for reuse: shapes, text
 * blocks, and squares with a person's initial. Each cache builds a key from what it is asked for,
 * looks it up under its lock, draws without the lock on a miss, then takes the lock again to store
 * the result. Shapes and text are evicted oldest first by bytes and number of keys, while the
 * initials are cleared in one go. An empty result means that the size was refused or the image
 * could not be allocated, and it is not stored.
 */
#include "kits/interactions/InteractionCaches.h"

#include "kits/interactions/ViewerEvent.h"
#include "kits/overlays/canvas/CanvasDrawing.h"
#include "kits/overlays/pagekit/PageKit.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pellavo::interaction {

namespace {

// Cuts towards zero, so 1.9 gives 1 and -1.9 gives -1. NaN and infinity are caught first because
// converting them to an integer is undefined.
QString whole(double v) {
  if (!std::isfinite(v)) return QStringLiteral("0");
  return QString::number(qint64(std::trunc(v)));
}

QString colorKey(const std::optional<uint32_t>& c) { return QString::number(c.value_or(0)); }

QImage blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  // QImage is null when it cannot be allocated; callers check for that. A new image holds
  // arbitrary pixels, so it has to be cleared before painting.
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  return image;
}

// Widened before multiplying, so the product is not computed in int. Four bytes is the pixel size
// of the format used in blank.
qint64 imageBytes(const QImage& image) { return qint64(image.width()) * image.height() * 4; }

}  // namespace

QColor interactionColor(uint32_t rgba) {
  // Red is in the highest byte and alpha in the lowest: 0x0A84FFFF gives 10, 132, 255 and full
  // alpha.
  return QColor(int(rgba >> 24 & 0xFF), int(rgba >> 16 & 0xFF), int(rgba >> 8 & 0xFF), int(rgba & 0xFF));
}

QString interactionFontFamily() {
  // Looked up once; a later change of the application font has no effect here.
  static const QString family = [] {
    if (auto inter = interFamily()) return *inter;
    return QGuiApplication::font().family();
  }();
  return family;
}

ShapeCache& ShapeCache::shared() {
  static ShapeCache* cache = new ShapeCache;  // for the process
  return *cache;
}

// What render reads from the node has to be in this key, or two different shapes would share one
// picture. Numbers are cut to steps: points to thousandths of the size, the line to quarter
// pixels, so a scaled line of 1.3 gives 5 (1.3 × 4 = 5.2).
QString ShapeCache::key(const InteractionNode& n, double W, double H, double s) {
  QStringList pts;
  for (const auto& [x, y] : n.points) pts << whole(x * 1000) + QLatin1Char(',') + whole(y * 1000);
  const QStringList parts = {toString(n.kind),     whole(W),
                             whole(H),             whole(n.r * s),
                             pts.join(QLatin1Char(';')), colorKey(n.fill),
                             colorKey(n.fill2),    n.dir,
                             colorKey(n.stroke),   colorKey(n.stroke2),
                             whole(n.line * s * 4), colorKey(n.shadow),
                             whole(n.blur),        whole(n.sy),
                             n.shine ? QStringLiteral("true") : QStringLiteral("false")};
  return parts.join(QLatin1Char('|'));
}

std::optional<ShapeCache::Entry> ShapeCache::image(const InteractionNode& node, double scale) {
  const double W = node.w * scale, H = node.h * scale;
  // Written as a negated range so that NaN is refused too, since its comparisons are false.
  if (!(W >= 1 && W <= kMaxSide && H >= 1 && H <= kMaxSide)) return std::nullopt;
  const QString k = key(node, W, H, scale);
  {
    // The lock covers the lookup but not the drawing, so a slow shape does not hold up other
    // threads. Two threads may then draw the same shape, and insert has to cope with a key that is
    // already there.
    std::lock_guard guard(lock_);
    if (auto it = cache_.constFind(k); it != cache_.constEnd()) return *it;
  }
  auto entry = render(node, W, H, scale);
  if (!entry) return std::nullopt;
  std::lock_guard guard(lock_);
  insert(k, *entry);
  return entry;
}

std::optional<ShapeCache::Entry> ShapeCache::render(const InteractionNode& n, double W, double H, double s) {
  const double reach = n.shadow ? std::fabs(n.sy) + 2 * n.blur : 0;
  const double pad = std::ceil(reach * s + n.line * s + 2);
  QImage image = blank(int(std::ceil(W + 2 * pad)), int(std::ceil(H + 2 * pad)));
  if (image.isNull()) return std::nullopt;
  QPainterPath outline;
  // With the winding rule, a polygon whose outline runs over itself in the same direction stays
  // filled there instead of getting a hole.
  outline.setFillRule(Qt::WindingFill);
  if (n.kind == InteractionNode::Kind::circle) {
    // Half of the shorter side: a node of 100 × 40 gets radius 20 and becomes a capsule, and only
    // a square one becomes a circle.
    const double radius = std::min(W, H) / 2;
    outline.addRoundedRect(QRectF(0, 0, W, H), radius, radius);
  } else if (n.kind == InteractionNode::Kind::poly) {
    if (!n.points.empty()) {
      // Points are fractions of the node's size, so 0.5 is the middle at every scale. A polygon
      // without points leaves the outline empty.
      outline.moveTo(n.points.front().first * W, n.points.front().second * H);
      for (size_t i = 1; i < n.points.size(); ++i) outline.lineTo(n.points[i].first * W, n.points[i].second * H);
      outline.closeSubpath();
    }
  } else {
    // Limited to half of the shorter side: a scaled radius of 60 on 80 × 40 becomes 20.
    const double radius = std::min(n.r * s, std::min(W, H) / 2);
    outline.addRoundedRect(QRectF(0, 0, W, H), radius, radius);
  }
  const QColor first = interactionColor(n.fill.value_or(0));
  const QColor second = n.fill2 ? interactionColor(*n.fill2) : first;
  {
    // Shifts the origin by pad, so the code below draws the shape from (0, 0). The enclosing block
    // ends the painter before the image is handed out.
    CanvasDrawing drawing(image, 1, QRectF(-pad, -pad, image.width(), image.height()));
    QPainter& p = drawing.painter;
    if (n.shadow) {
      // A positive sy lifts the shadow towards the top of the picture: the
      // offset is taken in a y-up space that the flip to y-down leaves alone.
      drawing.paint.shadow = CanvasShadow{0, -n.sy * s, n.blur * s, interactionColor(*n.shadow)};
      QColor opaque = first;
      opaque.setAlpha(255);
      drawing.draw([&](QPainter& q) { q.fillPath(outline, opaque); }, outline.boundingRect());
      drawing.paint.shadow = CanvasShadow{};
    }
    p.save();
    // The gradients below fill the whole rectangle; the clip cuts them to the outline.
    p.setClipPath(outline);
    // "h" runs from left to right; other values run from top to bottom.
    QLinearGradient fill(0, 0, n.dir == QLatin1String("h") ? W : 0, n.dir == QLatin1String("h") ? 0 : H);
    fill.setColorAt(0, first);
    fill.setColorAt(1, second);
    p.fillRect(QRectF(0, 0, W, H), fill);
    if (n.shine) {
      QLinearGradient shine(0, 0, 0, H);
      shine.setColorAt(0, QColor(255, 255, 255, 64));
      shine.setColorAt(0.45, QColor(255, 255, 255, 8));
      shine.setColorAt(0.55, QColor(255, 255, 255, 0));
      shine.setColorAt(1, QColor(255, 255, 255, 0));
      p.fillRect(QRectF(0, 0, W, H), shine);
    }
    // Lifts the clip before the line is drawn. The line is centred on the outline, so its outer
    // half would be cut off otherwise.
    p.restore();
    if (n.stroke && n.line > 0) {
      const double lw = n.line * s;
      p.save();
      if (!n.stroke2) {
        p.setPen(QPen(interactionColor(*n.stroke), lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
      } else {
        // The line is turned into an area of its own so that one gradient can run down the whole
        // height, reaching the second color at 55 % and returning to the first.
        QPainterPathStroker stroker;
        stroker.setWidth(lw);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath band = stroker.createStroke(outline);
        QLinearGradient metal(0, -lw, 0, H + lw);
        metal.setColorAt(0, interactionColor(*n.stroke));
        metal.setColorAt(0.55, interactionColor(*n.stroke2));
        metal.setColorAt(1, interactionColor(*n.stroke));
        p.fillPath(band, metal);
      }
      p.restore();
    }
  }
  return Entry{image, pad};
}

// The caller holds lock_. Lookups do not touch order_, so the entry stored first goes first,
// however often it is used. Eviction may even reach the new entry; the caller still returns its
// own copy.
void ShapeCache::insert(const QString& k, const Entry& entry) {
  // A replaced image leaves the byte count before the new one is added, or bytes_ would drift
  // upwards.
  if (auto old = cache_.constFind(k); old != cache_.constEnd()) bytes_ -= imageBytes(old->image);
  cache_.insert(k, entry);
  order_ << k;
  bytes_ += imageBytes(entry.image);
  while (!order_.isEmpty() && (bytes_ > kMaxBytes || order_.size() > kMaxKeys)) {
    const QString oldest = order_.takeFirst();
    // A key stored twice stands in order_ twice; its second turn finds nothing and takes off no
    // bytes.
    if (auto it = cache_.find(oldest); it != cache_.end()) {
      bytes_ -= imageBytes(it->image);
      cache_.erase(it);
    }
  }
}

qint64 ShapeCache::bytes() const {
  std::lock_guard guard(lock_);
  return bytes_;
}
int ShapeCache::count() const {
  std::lock_guard guard(lock_);
  return int(cache_.size());
}
void ShapeCache::clear() {
  std::lock_guard guard(lock_);
  cache_.clear();
  order_.clear();
  bytes_ = 0;
}

// ---------------------------------------------------------------------------

TextCache& TextCache::shared() {
  static TextCache* cache = new TextCache;  // for the process
  return *cache;
}

QFont::Weight TextCache::fontWeight(int weight) {
  if (weight < 200) return QFont::ExtraLight;  // the lightest the font offers
  if (weight < 300) return QFont::Thin;
  if (weight < 400) return QFont::Light;
  if (weight < 500) return QFont::Normal;
  if (weight < 600) return QFont::Medium;
  if (weight < 700) return QFont::DemiBold;
  if (weight < 800) return QFont::Bold;
  if (weight < 900) return QFont::ExtraBold;
  return QFont::Black;
}

std::optional<QImage> TextCache::image(const QString& text, double size, int weight, uint32_t color,
                                       const QString& align, double width, double height) {
  // Size goes in at half-pixel steps: 20.3 and 20.4 both give 40. Color and weight are part of the
  // key because they are painted into the image.
  const QString k = text + QLatin1Char('|') + whole(size * 2) + QLatin1Char('|') + QString::number(weight) +
                    QLatin1Char('|') + QString::number(color) + QLatin1Char('|') + align + QLatin1Char('|') +
                    whole(width) + QLatin1Char('|') + whole(height);
  {
    std::lock_guard guard(lock_);
    if (auto it = cache_.constFind(k); it != cache_.constEnd()) return *it;
  }
  // The block is at least 1.3 times the font size high: size 20 with height 10 gives 26, so that a
  // line has room.
  const double bwd = std::ceil(width), bhd = std::ceil(std::max(height, 1.3 * size));
  if (!(bwd >= 1 && bwd <= kMaxSide && bhd >= 1 && bhd <= kMaxSide)) return std::nullopt;
  const int bw = int(bwd), bh = int(bhd);
  QImage image = blank(bw, bh);
  if (image.isNull()) return std::nullopt;
  QFont font(interactionFontFamily());
  // Qt refuses a pixel size of zero or less, so tiny sizes become 1.
  font.setPixelSize(std::max(1, int(std::round(size))));
  font.setWeight(fontWeight(weight));
  // Without hinting, glyphs keep their drawn shape instead of being pulled to the pixel grid.
  font.setHintingPreference(QFont::PreferNoHinting);
  const QFontMetricsF metrics(font);
  const Qt::Alignment h = align == QLatin1String("center") ? Qt::AlignHCenter
                          : align == QLatin1String("right") ? Qt::AlignRight
                                                            : Qt::AlignLeft;
  // One line per paragraph, each cut at its tail with an ellipsis.
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n')))
    lines << metrics.elidedText(paragraph, Qt::ElideRight, bw);
  const double lineHeight = metrics.lineSpacing();
  // Lines are dropped from the end until the block fits, but the first one stays. With a spacing
  // of 24 and a height of 60, three lines take 72, so one goes and 48 are left.
  double blockHeight = lineHeight * double(lines.size());
  // Lines that do not fit the height are left out, as a frame of that size would.
  while (lines.size() > 1 && blockHeight > bh) {
    lines.removeLast();
    blockHeight = lineHeight * double(lines.size());
  }
  // Centres the block: (60 − 48) / 2 = 6 from the top. A single line higher than the image starts
  // at 0 instead of above it.
  const double y0 = std::max(0.0, (bh - blockHeight) / 2);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.setPen(interactionColor(color));
    for (qsizetype i = 0; i < lines.size(); ++i)
      p.drawText(QRectF(0, y0 + lineHeight * double(i), bw, lineHeight), int(h | Qt::AlignVCenter) | Qt::TextSingleLine,
                 lines[i]);
  }
  std::lock_guard guard(lock_);
  insert(k, image);
  return image;
}

// Keeps the same books as ShapeCache::insert, and the caller holds lock_ here too.
void TextCache::insert(const QString& k, const QImage& image) {
  if (auto old = cache_.constFind(k); old != cache_.constEnd()) bytes_ -= imageBytes(*old);
  cache_.insert(k, image);
  order_ << k;
  bytes_ += imageBytes(image);
  while (!order_.isEmpty() && (bytes_ > kMaxBytes || order_.size() > kMaxKeys)) {
    const QString oldest = order_.takeFirst();
    if (auto it = cache_.find(oldest); it != cache_.end()) {
      bytes_ -= imageBytes(*it);
      cache_.erase(it);
    }
  }
}

qint64 TextCache::bytes() const {
  std::lock_guard guard(lock_);
  return bytes_;
}
int TextCache::count() const {
  std::lock_guard guard(lock_);
  return int(cache_.size());
}
void TextCache::clear() {
  std::lock_guard guard(lock_);
  cache_.clear();
  order_.clear();
  bytes_ = 0;
}

// ---------------------------------------------------------------------------

Initials& Initials::shared() {
  static Initials* cache = new Initials;  // for the process
  return *cache;
}

uint32_t Initials::paletteColor(int index) {
  static const uint32_t palette[] = {0x5E5CE6FF, 0x0A84FFFF, 0x30B0C7FF, 0x34C759FF,
                                     0xFF9F0AFF, 0xFF375FFF, 0xBF5AF2FF, 0xAC8E68FF};
  // The clamp keeps a foreign index inside the eight colors; colorIndex stays in 0 to 7 by itself.
  return palette[std::clamp(index, 0, 7)];
}

QString Initials::letter(const QString& name) {
  auto keep = [](const QString& s, qsizetype i) {
    const QChar c = s[i];
    // Surrogates count as part of a name, so one that consists of an emoji is not stripped down to
    // "?".
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
  };
  qsizetype b = 0, e = name.size();
  while (b < e && !keep(name, b)) ++b;
  while (e > b && !keep(name, e - 1)) --e;
  const QString rest = name.mid(b, e - b);
  if (rest.isEmpty()) return QStringLiteral("?");
  // Takes a whole grapheme, so a base letter keeps its combining marks.
  const QString first = graphemeLeft(rest, 1);
  QString upper = first;
  upper.replace(QChar(u'i'), QChar(u'İ'));
  upper.replace(QChar(u'ı'), QChar(u'I'));
  return upper.toUpper();
}

int Initials::colorIndex(const QString& name) {
  // The hash depends only on the UTF-8 bytes, so a name has the same color in each run, and
  // unsigned overflow simply wraps. For "A": 5381 × 33 + 65 = 177638, and 177638 % 8 = 6.
  uint32_t h = 5381;
  for (const char byte : name.toUtf8()) h = h * 33 + uint8_t(byte);
  return int(h % 8);
}

std::optional<QImage> Initials::image(const QString& name, double size) {
  // NaN and infinity become 8 before the clamp, because NaN would pass through it and cannot be
  // converted to an int.
  const int side = int(std::clamp(std::isfinite(size) ? size : 8.0, 8.0, 512.0));
  const QString k = name + QLatin1Char('|') + QString::number(side);
  {
    std::lock_guard guard(lock_);
    if (auto it = cache_.constFind(k); it != cache_.constEnd()) return *it;
  }
  QImage image = blank(side, side);
  if (image.isNull()) return std::nullopt;
  QColor square = interactionColor(paletteColor(colorIndex(name)));
  square.setAlpha(255);
  image.fill(square);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(interactionFontFamily());
    font.setPixelSize(std::max(1, int(std::round(0.46 * side))));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    const QString l = letter(name);
    // Centres the visible ink, not the advance box. drawText places the baseline origin, so the
    // ink's own offset is taken off: side 100, ink 30 wide starting at 2 gives x = 35 − 2 = 33.
    const QRectF tight = QFontMetricsF(font).tightBoundingRect(l);
    const double x = (side - tight.width()) / 2 - tight.x();
    const double y = (side - tight.height()) / 2 - tight.y();
    p.drawText(QPointF(x, y), l);
  }
  std::lock_guard guard(lock_);
  // Clears the whole cache once it is over the limit, which needs no record of order; dropped
  // squares are drawn again when asked for.
  if (cache_.size() > kMaxEntries) cache_.clear();
  cache_.insert(k, image);
  return image;
}

int Initials::count() const {
  std::lock_guard guard(lock_);
  return int(cache_.size());
}
void Initials::clear() {
  std::lock_guard guard(lock_);
  cache_.clear();
}

}  // namespace pellavo::interaction
