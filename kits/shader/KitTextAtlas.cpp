/*
 * Draws a short text in white into a grid of equal cells and returns it with a blurred copy, a
 * layout entry for each glyph and the measures needed to find a cell. make limits the request,
 * splits the text into graphemes and asks a process-wide cache, calling build only on a miss.
 * build scales the font to the wanted capital height and draws each grapheme into its own cell.
 * Cell sizes are in pixels, while glyph positions and widths are in units of the capital height.
 */
#include "kits/shader/KitTextAtlas.h"

#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstring>
#include <mutex>

namespace pellavo {

namespace {

struct Key {
  QString text;
  QString font;
  double size = 0;
  bool operator==(const Key&) const = default;
};

size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.size); }

// Process-wide: a lock over process-wide state named on its own line of this list.
std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
QHash<Key, KitTextAtlas::Atlas>& cache() {
  static QHash<Key, KitTextAtlas::Atlas> entries;
  return entries;
}

int roundAway(double v) { return static_cast<int>(std::lround(v)); }

// Splits by what a reader sees as one character, so a letter and its combining accent share a
// cell. Text beyond the limit is dropped.
QStringList graphemes(const QString& text, int limit) {
  QStringList out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype last = 0;
  while (out.size() < limit) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) break;
    out << text.mid(last, next - last);
    last = next;
  }
  return out;
}

// "AvenirNext-Bold" and any other family the system does not know become Inter Bold.
QFont atlasFont(const QString& name) {
  QString family = name;
  QFont::Weight weight = QFont::Bold;
  if (!QFontDatabase::families().contains(family)) {
    family = QStringLiteral("Inter");
  } else {
    // Bold belongs to the fallback only; a family the system knows is drawn at normal weight.
    weight = QFont::Normal;
  }
  QFont font(family);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Images at 72 dots an inch, so one point is one pixel.
void setPointPixels(QImage& image) {
  // 72 dots an inch is 72 / 0.0254 = 2834.6 dots a metre, rounded up.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
}

PixelBufferRef bufferOf(const QImage& image) {
  auto buffer = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  if (!buffer) return nullptr;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Copied row by row, since the two row lengths in memory may differ through padding.
  for (int y = 0; y < argb.height(); ++y) {
    std::memcpy(buffer->row(y), argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
  }
  return buffer;
}

}  // namespace

KitTextAtlas::Atlas KitTextAtlas::make(const std::optional<Request>& request, double frameHeight) {
  const double fraction = std::clamp(request ? request->size : 0.06, 0.02, 0.3);
  // A frame 1080 high with the default 0.06 gives 64.8, so 65 pixels; very small frames still get
  // 6.
  const int capHeight = std::max(6, roundAway(frameHeight * fraction));
  const QStringList characters = graphemes(request ? request->text : QString(), kMaxCharacters);
  const QString font = request ? request->font : QString::fromLatin1(kDefaultFont);
  // One number holds both values: the capital height is whole and the fraction at most 0.3, so
  // 65.06 can only mean 65 and 0.06.
  const Key key{characters.join(QString()), font, fraction + capHeight};
  {
    std::lock_guard lock(cacheLock());
    if (auto it = cache().find(key); it != cache().end()) return *it;
  }
  // Built outside the lock so that drawing does not hold up other callers. Two threads may build
  // the same atlas, and the later insert replaces the earlier one.
  Atlas atlas = build(characters, font, capHeight, fraction);
  std::lock_guard lock(cacheLock());
  // The whole cache is emptied rather than its oldest entry, and the check precedes the insert, so
  // it can hold kCacheLimit + 1 entries.
  if (cache().size() > kCacheLimit) cache().clear();
  cache().insert(key, atlas);
  return atlas;
}

KitTextAtlas::Atlas KitTextAtlas::build(const QStringList& characters, const QString& fontName, int capHeight,
                                        double fraction) {
  // For a capital height of 100 a cell is 160 by 190 with the capitals' top at 45, which puts the
  // baseline at 145 and leaves 45 below it.
  const double c = capHeight;
  const int cellWidth = roundAway(1.6 * c);
  const int cellHeight = roundAway(1.9 * c);
  const int capTop = roundAway(0.45 * c);
  const auto n = static_cast<int>(characters.size());
  Atlas atlas;
  atlas.more = {static_cast<float>(fraction), static_cast<float>(cellWidth), static_cast<float>(cellHeight),
                static_cast<float>(capTop)};
  atlas.info = {0, 1, static_cast<float>(c), 0};
  // Stands in for empty text or an image that cannot be made: one transparent pixel and one zeroed
  // layout entry, while info keeps its glyph count of 0.
  const auto emptyAtlas = [&] {
    QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    atlas.glyphs = atlas.soft = Picture::fromBuffer(bufferOf(clear));
    atlas.layout = {0, 0, 0, 0};
    return atlas;
  };
  if (n == 0) return emptyAtlas();
  const int columns = std::min(n, kMaxColumns);
  // Rounds up, so 10 characters in 8 columns take (10 + 7) / 8 = 2 rows.
  const int rows = (n + columns - 1) / columns;
  if (!PixelBuffer::sizeAllowed(columns * cellWidth, rows * cellHeight)) return emptyAtlas();
  QImage image(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return emptyAtlas();
  image.fill(Qt::transparent);
  setPointPixels(image);

  QFont font = atlasFont(fontName);
  font.setPointSizeF(100);
  // Measures at 100 points and scales from there: capitals 72 pixels high at 100 points need about
  // 90.3 points to reach 65. The lower limit of 1 avoids a division by zero.
  const double capAt100 = std::max(1.0, QFontMetricsF(font, &image).capHeight());
  font.setPointSizeF(100 * c / capAt100);
  const QFontMetricsF metrics(font, &image);

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(Qt::white);
  double pen = 0;
  atlas.layout.reserve(static_cast<size_t>(n) * 4);
  for (int k = 0; k < n; ++k) {
    const QString& ch = characters[k];
    const double w = metrics.horizontalAdvance(ch);
    const int col = k % columns;
    const int row = k / columns;
    const QRectF cell(col * cellWidth, row * cellHeight, cellWidth, cellHeight);
    // Keeps a glyph wider than its cell from spilling into the next one.
    painter.setClipRect(cell);
    painter.drawText(QPointF(cell.left() + (cellWidth - w) / 2, cell.top() + capTop + c), ch);
    // Stores the glyph's centre and advance in capital heights. With c = 50 and widths of 40 and
    // 30 the pairs are (0.4, 0.8) and (1.1, 0.6), and the total width in info is 1.4.
    atlas.layout.insert(atlas.layout.end(),
                        {static_cast<float>((pen + w / 2) / c), static_cast<float>(w / c), 0.f, 1.f});
    pen += w;
  }
  // Drawing must be finished before the image is read below.
  painter.end();

  atlas.glyphs = Picture::fromBuffer(bufferOf(image));
  // The blur reaches past the edges, so the result is cropped back to the same extent and one set
  // of cell coordinates fits both pictures.
  const Picture blurred = atlas.glyphs.gaussianBlurred(std::max(0.12 * c, 0.6)).cropped(atlas.glyphs.extent());
  const auto context = SharedCI::shared().context(SharedCI::Space::srgb);
  const auto rendered = context ? context->renderBuffer(blurred, atlas.glyphs.extent()) : nullptr;
  // Without a context or a rendered buffer, the blurred picture itself is used.
  atlas.soft = rendered ? Picture::fromBuffer(rendered) : blurred;
  atlas.info = {static_cast<float>(n), static_cast<float>(columns), static_cast<float>(c),
                static_cast<float>(pen / c)};
  return atlas;
}

int KitTextAtlas::cacheSize() {
  std::lock_guard lock(cacheLock());
  return static_cast<int>(cache().size());
}

void KitTextAtlas::clearCache() {
  std::lock_guard lock(cacheLock());
  cache().clear();
}

}  // namespace pellavo
