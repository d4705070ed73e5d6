/*
 * Paints a platform's logo tile into any square, either for the PlatformGlyph widget or directly
 * on another widget's painter. drawPlatformGlyph clips to a rounded square, fills it with the
 * brand colour or a gradient, and then picks a mark: a symbol, letters, a brand logo or hand-drawn
 * shapes. Three helpers place the marks, and their sizes and offsets are fractions of the box, so
 * a tile keeps its proportions at each size. The painter's state is saved on entry and restored at
 * the end.
 */
#include "live/window/PlatformGlyph.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/BrandLogo.h"
#include "studio/widgets/LookPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo {
namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// `fraction` scales with the box width and `offset` shifts the centre by parts of the box. In a
// box 100 wide, 0.42 gives a symbol square of 100 × 0.42 × 1.15 = 48.3.
void drawSymbolMark(QPainter& p, const QRectF& box, const char* name, double fraction, gfx::UiWeight weight,
                    const QColor& color, QPointF offset = {}) {
  const double s = box.width() * fraction * 1.15;
  const QPointF c = box.center() + QPointF(offset.x() * box.width(), offset.y() * box.height());
  gfx::drawSymbol(p, QRectF(c.x() - s / 2, c.y() - s / 2, s, s), gfx::symbol(name), color, weight);
}

// Here `fraction` sets the font size, 0.82 in a box 100 wide giving 82. The whole box is shifted
// by `offset`, and the text is centred in the shifted box, which nudges letters without measuring
// them.
void drawTextMark(QPainter& p, const QRectF& box, const QString& text, double fraction, gfx::UiWeight weight,
                  const QColor& color, QPointF offset = {}) {
  QFont font = gfx::uiFont(box.width() * fraction, weight);
  p.setFont(font);
  p.setPen(color);
  const QRectF r = box.translated(offset.x() * box.width(), offset.y() * box.height());
  p.drawText(r, Qt::AlignCenter, text);
}

// `fraction` is a rectangle in parts of the box: (0.24, 0.2, 0.52, 0.6) in a 100-unit box at the
// origin starts at 24, 20 and measures 52 × 60. The dark appearance is passed whatever the window
// uses, since the mark sits on the tile and not on the window.
void drawBrandMark(QPainter& p, const QRectF& box, const char* id, QRectF fraction, const QColor& color) {
  const QRectF r(box.left() + fraction.x() * box.width(), box.top() + fraction.y() * box.height(),
                 fraction.width() * box.width(), fraction.height() * box.height());
  drawBrandLogo(p, r, QString::fromLatin1(id), color, Appearance::dark);
}

}  // namespace

QColor platformTileColor(Platform platform) { return QColor(brandColour(platform)); }

bool platformTileHasEdge(Platform platform) { return platform == Platform::x || platform == Platform::tiktok; }

// The box is taken to be square, because the corner radius and the Instagram shapes derive from
// its width alone.
void drawPlatformGlyph(QPainter& p, const QRectF& box, Platform platform) {
  const double size = box.width();
  const double radius = 0.26 * size;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QPainterPath tile;
  tile.addRoundedRect(box, radius, radius);
  // This replaces a clip set by the caller until the final restore, and cuts both the fill and the
  // mark at the rounded corners.
  p.setClipPath(tile);
  if (platform == Platform::instagram) {
    QLinearGradient g(box.bottomLeft(), box.topRight());
    const QColor stops[] = {rgb(1.0, 0.82, 0.3), rgb(0.98, 0.42, 0.16), rgb(0.84, 0.16, 0.46),
                            rgb(0.59, 0.18, 0.75), rgb(0.31, 0.36, 0.84)};
    // Spreads the five colours evenly at 0, 0.25, 0.5, 0.75 and 1, from bottom left to top right.
    for (int i = 0; i < 5; ++i) g.setColorAt(i / 4.0, stops[i]);
    p.fillRect(box, g);
  } else {
    p.fillRect(box, platformTileColor(platform));
  }
  const QColor white(Qt::white);
  switch (platform) {
    case Platform::youtube: drawSymbolMark(p, box, "play.fill", 0.42, gfx::UiWeight::bold, white); break;
    case Platform::twitch: drawBrandMark(p, box, "twitch", QRectF(0.24, 0.2, 0.52, 0.6), white); break;
    case Platform::kick: drawBrandMark(p, box, "kick", QRectF(0.22, 0.22, 0.56, 0.56), QColor(Qt::black)); break;
    case Platform::x: drawBrandMark(p, box, "x", QRectF(0.24, 0.24, 0.52, 0.52), white); break;
    case Platform::tiktok:
      // The order makes the effect: a cyan copy shifted up and left, a red one shifted down and
      // right, then the white note on top, leaving only coloured fringes visible.
      drawSymbolMark(p, box, "music.note", 0.5, gfx::UiWeight::bold, rgb(0.15, 0.96, 0.93), {-0.035, -0.03});
      drawSymbolMark(p, box, "music.note", 0.5, gfx::UiWeight::bold, rgb(1.0, 0.17, 0.33), {0.035, 0.03});
      drawSymbolMark(p, box, "music.note", 0.5, gfx::UiWeight::bold, white);
      break;
    case Platform::instagram: {
      // The line is 0.07 of the size but at least 1 unit, so at size 10 it stays at 1 instead of
      // 0.7.
      const double line = std::max(0.07 * size, 1.0);
      const QPointF c = box.center();
      const QRectF square(c.x() - 0.29 * size, c.y() - 0.29 * size, 0.58 * size, 0.58 * size);
      look::strokeInside(p, square, 0.17 * size, white, line);
      const QRectF ring(c.x() - 0.145 * size, c.y() - 0.145 * size, 0.29 * size, 0.29 * size);
      // A corner radius of half the width turns the rounded square into a circle; the small dot
      // below uses the same means.
      look::strokeInside(p, ring, ring.width() / 2, white, line);
      const double d = 0.075 * size;
      look::fillRounded(p, QRectF(c.x() + 0.155 * size - d / 2, c.y() - 0.155 * size - d / 2, d, d), d / 2, white);
      break;
    }
    case Platform::facebook:
      drawTextMark(p, box, QStringLiteral("f"), 0.82, gfx::UiWeight::bold, white, {0.05, 0.07});
      break;
    case Platform::linkedin:
      drawTextMark(p, box, QStringLiteral("in"), 0.54, gfx::UiWeight::bold, white, {0, -0.01});
      break;
    case Platform::telegram:
      drawSymbolMark(p, box, "paperplane.fill", 0.46, gfx::UiWeight::semibold, white, {-0.03, 0.02});
      break;
    case Platform::rumble: drawSymbolMark(p, box, "play.fill", 0.4, gfx::UiWeight::bold, white, {0.02, 0}); break;
    case Platform::custom: drawSymbolMark(p, box, "server.rack", 0.45, gfx::UiWeight::semibold, white); break;
  }
  // The clip is lifted first so that the edge is drawn whole and not trimmed along the tile's own
  // outline.
  p.setClipping(false);
  if (platformTileHasEdge(platform)) look::strokeInside(p, box, radius, QColor(255, 255, 255, 46), 1.0);
  p.restore();
}

PlatformGlyph::PlatformGlyph(Platform platform, double size, QWidget* parent)
    : QWidget(parent), platform_(platform), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  // A fractional size is rounded up for the widget, 22.5 giving 23, while painting keeps the exact
  // 22.5, so the tile is not cut off.
  const int side = int(std::ceil(size));
  setFixedSize(side, side);
}

void PlatformGlyph::setPlatform(Platform platform) {
  if (platform_ == platform) return;
  platform_ = platform;
  // A repaint is enough, as the widget's size does not depend on the platform.
  update();
}

QSize PlatformGlyph::sizeHint() const {
  const int side = int(std::ceil(size_));
  return {side, side};
}

void PlatformGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawPlatformGlyph(p, QRectF(0, 0, size_, size_), platform_);
}

}  // namespace pellavo
