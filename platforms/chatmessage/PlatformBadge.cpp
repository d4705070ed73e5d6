/*
 * Paints platform badges as vector shapes whose sizes are fractions of the target rectangle, so
 * they scale without images. The drawing routine flips the painter to a y-up space, lays down a
 * circular or rounded background, then puts the platform's mark over it. A platform without a web
 * counterpart gets a plain grey background. The path helpers only build geometry, while colours
 * and fill rules are chosen where the marks are painted.
 */
#include "platforms/chatmessage/PlatformBadge.h"

#include <QColor>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

namespace pellavo {

namespace {

QColor grey(double level, double a = 1) { return QColor::fromRgbF(level, level, level, a); }

// A rounded rectangle whose radii never exceed half the shorter side, so far
// from square shapes stay drawable.
void addRounded(QPainterPath& path, const QRectF& r, double radius) {
  const double cap = std::min(r.width(), r.height()) / 2;
  const double rr = std::min(radius, cap);
  path.addRoundedRect(r, rr, rr);
}

// The corner radius follows the width, then the cap applies: a 100 by 40 rectangle asks for 26 and
// gets 20.
QPainterPath backgroundPath(bool circular, const QRectF& r) {
  QPainterPath path;
  if (circular)
    path.addEllipse(r);
  else
    addRounded(path, r, 0.26 * r.width());
  return path;
}

QPolygonF polygon(std::initializer_list<std::pair<double, double>> points,
                  const std::function<QPointF(double, double)>& map) {
  QPolygonF out;
  for (const auto& [fx, fy] : points) out << map(fx, fy);
  return out;
}

}  // namespace

// Pass flipped as true when the painter's y axis points up, otherwise the glyph comes out upside
// down. Grid point (12, 7) lies halfway across and a quarter of the height below the visual top in
// both cases.
QPainterPath twitchGlyphPath(bool flipped, const QRectF& r) {
  // Grid of 24 × 28 units, y down from the top.
  auto map = [&](double gx, double gy) {
    const double fx = gx / 24, fy = gy / 28;
    // In a y-up space the top edge is the larger y; y-down starts at the top.
    return QPointF(r.left() + fx * r.width(), flipped ? r.bottom() - fy * r.height() : r.top() + fy * r.height());
  };
  // The contours nest: outer outline, inner area, then two bars. Under odd-even filling the inner
  // area becomes a hole and the bars inside it are solid again.
  QPainterPath path;
  path.addPolygon(polygon({{5, 0}, {0, 5}, {0, 23}, {6, 23}, {6, 28}, {11, 23}, {15, 23}, {24, 14}, {24, 0}}, map));
  path.closeSubpath();
  path.addPolygon(
      polygon({{22, 13}, {18, 17}, {14, 17}, {10.5, 20.5}, {10.5, 17}, {6, 17}, {6, 2}, {22, 2}}, map));
  path.closeSubpath();
  path.addPolygon(polygon({{11.5, 5.5}, {13.5, 5.5}, {13.5, 11.5}, {11.5, 11.5}}, map));
  path.closeSubpath();
  path.addPolygon(polygon({{17, 5.5}, {19, 5.5}, {19, 11.5}, {17, 11.5}}, map));
  path.closeSubpath();
  return path;
}

void drawPlatformBadge(QPainter& painter, Platform platform, bool circular, const QRectF& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  // Work in a y-up space mapped onto the same rectangle, so the marks read as
  // they are measured: (x, y) up from the bottom edge.
  painter.translate(0, rect.top() + rect.bottom());
  // With the translation, y becomes top + bottom - y, so the rectangle lands on itself: for top 10
  // and bottom 30, y 10 is painted at 30. From here r.top() is the visual bottom edge.
  painter.scale(1, -1);
  const QRectF r = rect;
  const double w = r.width(), h = r.height(), midX = r.center().x(), midY = r.center().y();

  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) painter.fillPath(backgroundPath(circular, r), grey(0.45));
  else switch (*web) {
    case WebPlatform::youtube: {
      QPainterPath bg;
      double cx = 0, cy = midY, t = 0;
      if (circular) {
        bg.addEllipse(r);
        // The triangle's centroid sits 0.15 t left of cx, so the shift to the right makes up for
        // part of that.
        cx = midX + 0.035 * w;
        t = 0.36 * h;
      } else {
        // The non-circular form fills only a centred band: a height of 100 gives a band of 72 and
        // a triangle about 33 high.
        const double band = 0.72 * h;
        addRounded(bg, QRectF(r.left(), midY - band / 2, w, band), 0.3 * band);
        cx = midX + 0.03 * w;
        t = 0.46 * band;
      }
      painter.fillPath(bg, QColor(brandColour(Platform::youtube)));
      QPainterPath play;
      play.addPolygon(QPolygonF({QPointF(cx - 0.45 * t, cy + t / 2), QPointF(cx + 0.45 * t, cy),
                                 QPointF(cx - 0.45 * t, cy - t / 2)}));
      play.closeSubpath();
      painter.fillPath(play, Qt::white);
      break;
    }
    case WebPlatform::twitch: {
      painter.fillPath(backgroundPath(circular, r), QColor(brandColour(Platform::twitch)));
      const double gh = (circular ? 0.5 : 0.6) * h;
      // Keeps the glyph grid's 24 to 28 proportions, so a height of 56 gives a width of 48.
      const double gw = gh * 2400 / 2800;
      // Subtracting from y moves the mark slightly down, because y points up here.
      QPainterPath mark = twitchGlyphPath(true, QRectF(midX - gw / 2, midY - gh / 2 - 0.02 * gh, gw, gh));
      mark.setFillRule(Qt::OddEvenFill);
      painter.fillPath(mark, Qt::white);
      break;
    }
    case WebPlatform::kick: {
      painter.fillPath(backgroundPath(circular, r), QColor(brandColour(Platform::kick)));
      const double s = (circular ? 0.46 : 0.56) * w;
      // Maps the unit square onto a centred square of side s. The outline below mirrors itself
      // about its middle height, so the flip does not change its look.
      auto map = [&](double fx, double fy) { return QPointF(midX - s / 2 + fx * s, midY - s / 2 + fy * s); };
      QPainterPath mark;
      mark.addPolygon(polygon({{0, 0},       {0, 1},       {0.3, 1},     {0.3, 0.68},  {0.45, 0.68}, {0.45, 0.84},
                               {0.6, 0.84},  {0.6, 1},     {1, 1},       {1, 0.76},    {0.82, 0.76}, {0.82, 0.6},
                               {0.66, 0.6},  {0.66, 0.4},  {0.82, 0.4},  {0.82, 0.24}, {1, 0.24},    {1, 0},
                               {0.6, 0},     {0.6, 0.16},  {0.45, 0.16}, {0.45, 0.32}, {0.3, 0.32},  {0.3, 0}},
                              map));
      mark.closeSubpath();
      mark.setFillRule(Qt::WindingFill);
      painter.fillPath(mark, grey(0));
      break;
    }
    case WebPlatform::x: {
      const QColor ground = grey(0.02);
      painter.fillPath(backgroundPath(circular, r), ground);
      // The inset is half the ring's 0.04 w stroke, which puts the stroke's outer edge on the
      // badge's edge. Below a width of 25 the minimum stroke of 1 takes over.
      const QRectF inset = r.adjusted(0.02 * w, 0.02 * w, -0.02 * w, -0.02 * w);
      QPainterPath ring;
      if (circular)
        ring.addEllipse(inset);
      else
        addRounded(ring, inset, 0.24 * w);
      painter.strokePath(ring, QPen(QColor::fromRgbF(1, 1, 1, 0.28), std::max(0.04 * w, 1.0)));
      const double s = (circular ? 0.44 : 0.52) * w;
      const double ox = midX - s / 2, oy = midY - s / 2;
      QPen thin(Qt::white, 0.085 * s);
      thin.setCapStyle(Qt::FlatCap);
      // The thin diagonal goes first, so that the broad band and its cut cover it where they
      // cross.
      painter.setPen(thin);
      painter.drawLine(QPointF(ox + 0.04 * s, oy), QPointF(ox + 0.96 * s, oy + s));
      painter.setPen(Qt::NoPen);
      QPainterPath band;
      band.addPolygon(QPolygonF({QPointF(ox, oy + s), QPointF(ox + 0.3 * s, oy + s), QPointF(ox + s, oy),
                                 QPointF(ox + 0.7 * s, oy)}));
      band.closeSubpath();
      painter.fillPath(band, Qt::white);
      // The cut is painted in the ground colour, not made transparent, so it must keep matching
      // the background. It is 0.15 s wide inside a band of 0.3 s, which leaves a white rim around
      // it.
      QPainterPath cut;
      cut.addPolygon(QPolygonF({QPointF(ox + 0.12 * s, oy + 0.93 * s), QPointF(ox + 0.27 * s, oy + 0.93 * s),
                                QPointF(ox + 0.88 * s, oy + 0.07 * s), QPointF(ox + 0.73 * s, oy + 0.07 * s)}));
      cut.closeSubpath();
      painter.fillPath(cut, ground);
      break;
    }
  }
  // Undoes the flip, the pen and the antialiasing hint for the caller.
  painter.restore();
}

}  // namespace pellavo
