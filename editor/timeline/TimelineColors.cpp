/*
 * Builds the timeline's light or dark palette and fonts, and renders its symbols into a cache that
 * several threads may use. Copies of a palette share one cache through a shared pointer, while a
 * call to make starts an empty one, so prewarmSymbols is meant to follow a theme change. It fills
 * the cache on a background queue, and a symbol not ready yet is rendered by the thread that asks
 * for it.
 */
#include "editor/timeline/TimelineColors.h"

#include "platform/SerialQueue.h"
#include "platform/gfx/Symbols.h"

#include <QPainter>

#include <cmath>
#include <cstdio>

namespace pellavo {

namespace {

// Takes the channels as 0xRRGGBB: 0x303B4B gives 48, 59, 75.
QColor hex(unsigned rgb, double alpha = 1) {
  QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
  c.setAlphaF(float(alpha));
  return c;
}
QColor white(double a) { return QColor::fromRgbF(1, 1, 1, float(a)); }
QColor black(double a) { return QColor::fromRgbF(0, 0, 0, float(a)); }

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& symbolQueue() {
  static auto* queue = new SerialQueue("timeline-symbols");  // lives for the process: work may run at exit
  return *queue;
}

}  // namespace

// Returns nothing for an invalid colour, an unknown symbol or a failed drawing, and does not
// remember the failure, so the next call tries again.
std::optional<QImage> TimelineColors::SymbolCache::image(const QString& name, const QColor& color, double pointSize,
                                                         gfx::UiWeight weight) {
  if (!color.isValid()) return std::nullopt;
  // Everything that changes the pixels is in the key, alpha included, so a size or colour that
  // differs slightly is a separate entry.
  const QString key = name + QLatin1Char('|') + QString::number(pointSize) + QLatin1Char('|') +
                      QString::number(int(weight)) + QLatin1Char('|') + QString::number(color.rgba64(), 16);
  {
    std::lock_guard guard(lock_);
    if (auto found = cache_.constFind(key); found != cache_.constEnd()) return *found;
  }
  // Rendered outside the lock: two threads may render one symbol, the later simply replaces the earlier.
  if (gfx::symbolFile(name).isEmpty()) return std::nullopt;
  // Drawn at twice the box size with no pixel ratio set on the image, so its width and height are
  // plain pixels and the caller has to scale it into place.
  const int side = int(std::ceil(gfx::symbolBoxForText(pointSize) * 2));
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return std::nullopt;
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (!gfx::drawSymbol(p, QRectF(0, 0, side, side), name, color, weight)) return std::nullopt;
  }
  std::lock_guard guard(lock_);
  cache_.insert(key, img);
  return img;
}

int TimelineColors::SymbolCache::size() const {
  std::lock_guard guard(lock_);
  return int(cache_.size());
}

TimelineColors TimelineColors::make(bool dark) {
  TimelineColors c;
  c.dark = dark;
  c.lane = dark ? white(0.028) : black(0.03);
  c.hairline = dark ? white(0.1) : black(0.11);
  c.text = dark ? white(0.96) : black(0.9);
  c.textSoft = dark ? white(0.96 * 0.92) : black(0.9 * 0.92);
  c.secondary = dark ? white(0.66) : black(0.62);
  c.tertiary = dark ? white(0.42) : black(0.42);
  c.ink = dark ? white(1) : black(1);
  c.scene = dark ? hex(0x303B4B) : hex(0xC4CFDD);
  c.effect = dark ? hex(0x4A3D78) : hex(0xD6CCF2);
  c.effectLine = dark ? hex(0xA08DE8) : hex(0x6B55C0);
  c.look = dark ? hex(0x1E4F48) : hex(0xBFE4DE);
  c.lens = dark ? hex(0x4A381F) : hex(0xEAD9BF);
  c.audio = dark ? hex(0x1C3F2C) : hex(0xC8E8D5);
  c.wave = dark ? hex(0x74DCA0, 0.9) : hex(0x278F54, 0.9);
  c.music = dark ? hex(0x1E3554) : hex(0xC9DAF0);
  c.musicWave = dark ? hex(0x86BDF5, 0.9) : hex(0x2A66B0, 0.9);
  c.overlay = dark ? hex(0x35324F) : hex(0xCFCBE6);
  c.title = dark ? hex(0x5A4A1E) : hex(0xEEDDB2);
  c.captionFill = dark ? QColor::fromRgbF(0.19f, 0.29f, 0.44f) : QColor::fromRgbF(0.76f, 0.84f, 0.95f);
  c.transitionFill = dark ? QColor::fromRgbF(0.26f, 0.26f, 0.26f, 0.96f) : QColor::fromRgbF(0.97f, 0.97f, 0.97f, 0.96f);
  c.lookAccent = QColor::fromRgbF(0.36f, 0.86f, 0.72f);
  c.lensAccent = QColor::fromRgbF(0.72f, 0.62f, 1.0f);
  c.shadeTop = black(0.55);
  c.shadeBottom = black(0);
  c.rulerFont = gfx::uiFont(10, gfx::UiWeight::medium);
  // Copies a colour set above, as clipColor does with textSoft, so these lines must stay below the
  // ones they read.
  c.rulerColor = c.secondary;
  c.clipFont = gfx::uiFont(10.5, gfx::UiWeight::medium);
  c.clipColor = c.textSoft;
  c.sceneFont = gfx::uiFont(10.5, gfx::UiWeight::semibold);
  c.sceneColor = white(1);
  c.tagFont = gfx::uiFont(10, gfx::UiWeight::semibold);
  c.tagColor = white(1);
  c.symbols = std::make_shared<SymbolCache>();
  return c;
}

// The names and palette are captured by value, and the copy keeps the shared cache alive even if
// the canvas has moved on to another palette. Sizes and colours here must match those used when
// drawing, or the prepared images are never found.
void TimelineColors::prewarmSymbols(const QStringList& names, const TimelineColors& colors) {
  symbolQueue().async([names, colors] {
    for (const QString& n : names) colors.symbols->image(n, colors.textSoft, 9.5);
    colors.symbols->image(gfx::symbol("camera.filters"), colors.textSoft, 9);
    for (const char* n : {"rectangle.on.rectangle", "square.on.square", "pip"})
      colors.symbols->image(QString::fromLatin1(n), QColor(Qt::white), 9);
    colors.symbols->image(gfx::symbol("textformat"), colors.textSoft, 9);
  });
}

QString speedText(double s) {
  // The C library's formatting: 1.25 (exact in binary) gives 1.2, as the label wants.
  char text[32];
  // Whole speeds need their own format, since two significant digits would turn 100 into 1e+02. So
  // 2 gives 2× and 0.75 gives 0.75×.
  std::snprintf(text, sizeof text, s == std::round(s) ? "%.0f" : "%.2g", s);
  return QString::fromLatin1(text) + QChar(0x00D7);
}

}  // namespace pellavo
