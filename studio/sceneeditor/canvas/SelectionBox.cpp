/*
 * Turns a frame given in fractions of the canvas into a box in canvas points, then derives the
 * handle positions, the hit squares and the info tag's place from that one rectangle, so that what
 * is drawn and what can be grabbed stay in step. Painting goes through a Look; the overload with a
 * hovered handle builds one from plain 0 and 1 values and passes it on. The measuring lines are
 * independent of the box and work from an origin and size in points. Nothing is cached, and both
 * paint paths restore the painter's state.
 */
#include "studio/sceneeditor/canvas/SelectionBox.h"

#include "platform/gfx/UiFont.h"

#include <QPainter>

#include <functional>

#include <algorithm>
#include <cmath>

namespace pellavo {

QPainterPath CornerBracket::path(const QRectF& r) const {
  QPainterPath p;
  p.moveTo(r.left(), r.top() + arm);
  p.lineTo(r.left(), r.top());
  p.lineTo(r.left() + arm, r.top());
  return p;
}

QRectF SelectionBox::rect() const {
  return {frame.x * size.width(), frame.y * size.height(), frame.w * size.width(), frame.h * size.height()};
}

// The arms take 28% of the shorter side, held between 6 and 16 points: a 200 × 40 box gives 11.2,
// a 100 × 100 box would give 28 and gets 16, and a 10 × 10 box gets 6.
double SelectionBox::arm() const {
  const QRectF r = rect();
  return std::max(6.0, std::min(16.0, 0.28 * std::min(r.width(), r.height())));
}

// The order counts, since handleAt lets later entries win. A locked box has no handles, so none
// are drawn or hit. widthHandles matters only for a proportional box, because the free one has its
// side handles already.
std::vector<SelectionBox::H> SelectionBox::handles() const {
  if (locked) return {};
  if (!proportional) return {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  std::vector<H> out{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  if (widthHandles) out.insert(out.end(), {{-1, 0}, {1, 0}});
  return out;
}

// (h + 1) / 2 maps −1, 0 and 1 to 0, 0.5 and 1 of the side, so {1, 0} is the middle of the right
// edge.
QPointF SelectionBox::handlePoint(H h) const {
  const QRectF r = rect();
  return {r.left() + (h.x + 1) / 2.0 * r.width(), r.top() + (h.y + 1) / 2.0 * r.height()};
}

QRectF SelectionBox::handleArea(H h) const {
  const QPointF c = handlePoint(h);
  return {c.x() - kHandleSide / 2, c.y() - kHandleSide / 2, kHandleSide, kHandleSide};
}

// The search runs on after a hit because the squares overlap on small boxes: with corners 20
// points apart, two 26-point squares share a 6-point strip, and there the later handle is taken.
std::optional<SelectionBox::H> SelectionBox::handleAt(QPointF p) const {
  std::optional<H> found;
  for (const H& h : handles())
    if (handleArea(h).contains(p)) found = h;
  return found;
}

QRectF SelectionBox::infoFrame() const {
  const QRectF r = rect();
  // 34 is the tag's height of 24 plus a gap of 10, so the same gap separates tag and box on either
  // side.
  const double y = size.height() > r.bottom() + 34 ? r.bottom() + 10 : r.top() - 34;
  return {r.center().x() - 80, y, 160, 24};
}

void SelectionBox::paint(QPainter& p, std::optional<H> hovered, bool resizing) const {
  Look look;
  look.active = [&](H h) { return resizing || (hovered && *hovered == h) ? 1.0 : 0.0; };
  look.info = resizing ? 1 : 0;
  paint(p, look);
}

void SelectionBox::paint(QPainter& p, const Look& look) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  // The radius blurs nothing; it only sets how far the faint first pass is shifted down, 0.6
  // points for a radius of 2. Callers widen the shape themselves.
  auto shadowed = [&](const std::function<void(const QColor&, QPointF)>& draw, double radius, QPointF offset) {
    // A soft shadow in two passes: wider and fainter, then tight.
    draw(QColor(0, 0, 0, int(0.45 * 255 * 0.5)), offset + QPointF(0, radius * 0.3));
    draw(QColor(0, 0, 0, int(0.45 * 255)), offset);
  };
  // Outline.
  shadowed(
      [&](const QColor& c, QPointF o) {
        // The extra 1.5 of pen width shows as 0.75 points of shadow on each side of the white line
        // drawn over it.
        p.setPen(QPen(c, 1 + 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.translated(o));
      },
      1.5, {0, 0});
  p.setPen(QPen(QColor(255, 255, 255, int(0.85 * 255)), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.drawRect(r);
  // Handles.
  const double a = arm();
  for (const H& h : handles()) {
    // An empty `active` counts as 0, since calling an empty std::function would throw.
    const double active = look.active ? std::clamp(look.active(h), 0.0, 1.0) : 0.0;
    const QPointF c = handlePoint(h);
    if (h.x != 0 && h.y != 0) {
      // The bracket is built for the top left corner and turned clockwise from there: 90° for top
      // right, 180° for bottom right, 270° for bottom left.
      const double turn = h.x < 0 && h.y < 0 ? 0 : h.x > 0 && h.y < 0 ? 90 : h.x > 0 ? 180 : 270;
      QTransform t;
      t.translate(c.x(), c.y());
      t.rotate(turn);
      // Starting at −1.5 puts the bracket's knee 1.5 points outside the box corner on both axes.
      // The transform rotates about the local origin first and then moves to the handle point, so
      // this holds for each corner.
      const QPainterPath bracket = t.map(CornerBracket{a}.path(QRectF(-1.5, -1.5, a, a)));
      const double width = 3 + 0.5 * active;
      shadowed(
          [&](const QColor& col, QPointF o) {
            p.setPen(QPen(col, width + 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(bracket.translated(o));
          },
          2, {0, 0.5});
      p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(bracket);
    } else {
      const double thick = 3.5 + 0.5 * active;
      // Side handles are 18-point bars lying along their edge: horizontal at top and bottom,
      // vertical at left and right.
      const QRectF cap = h.y != 0 ? QRectF(c.x() - 9, c.y() - thick / 2, 18, thick)
                                  : QRectF(c.x() - thick / 2, c.y() - 9, thick, 18);
      p.setPen(Qt::NoPen);
      shadowed(
          [&](const QColor& col, QPointF o) {
            p.setBrush(col);
            // There is no pen here, so the shadow is made by growing the bar 0.75 on each side;
            // the radius grows equally to keep the ends round.
            p.drawRoundedRect(cap.adjusted(-0.75, -0.75, 0.75, 0.75).translated(o), thick / 2 + 0.75, thick / 2 + 0.75);
          },
          2, {0, 0.5});
      p.setBrush(Qt::white);
      p.drawRoundedRect(cap, thick / 2, thick / 2);
    }
  }
  // Info tag.
  if (look.info > 0 && !locked && !info.isEmpty()) {
    p.setOpacity(p.opacity() * std::min(1.0, look.info));
    const QFont font = gfx::uiFont(11, gfx::UiWeight::semibold);
    p.setFont(font);
    const double textW = gfx::digitTextWidth(font, info);
    // Only the centre of this frame is used; the tag's own width follows the text.
    const QRectF frameBox = infoFrame();
    const QSizeF tag(textW + 18, QFontMetricsF(font).height() + 8);
    const QRectF box(frameBox.center().x() - tag.width() / 2, frameBox.center().y() - tag.height() / 2, tag.width(),
                     tag.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(QPen(QColor(255, 255, 255, int(0.15 * 255)), 0.5));
    p.setBrush(Qt::NoBrush);
    // The inset is half of the 0.5-point pen, which keeps the stroke inside the tag.
    p.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), box.height() / 2, box.height() / 2);
    p.setPen(Qt::white);
    gfx::drawDigitText(p, box, Qt::AlignCenter, info);
  }
  p.restore();
}

QPainterPath DimensionMarks::path() const {
  QPainterPath path;
  const double yTop = origin.y() - gap;
  const double xLeft = origin.x() - gap;
  const double cx = origin.x() + size.width() / 2;
  const double cy = origin.y() + size.height() / 2;
  const double maxX = origin.x() + size.width();
  const double maxY = origin.y() + size.height();
  auto segment = [&](QPointF a, QPointF b) {
    if (a == b) return;
    path.moveTo(a);
    path.lineTo(b);
  };
  segment({origin.x(), yTop}, {std::max(origin.x(), cx - hole), yTop});
  segment({std::min(cx + hole, maxX), yTop}, {maxX, yTop});
  segment({origin.x(), yTop - tick}, {origin.x(), yTop + tick});
  segment({maxX, yTop - tick}, {maxX, yTop + tick});
  segment({xLeft, origin.y()}, {xLeft, std::max(origin.y(), cy - hole)});
  segment({xLeft, std::min(cy + hole, maxY)}, {xLeft, maxY});
  segment({xLeft - tick, origin.y()}, {xLeft + tick, origin.y()});
  segment({xLeft - tick, maxY}, {xLeft + tick, maxY});
  return path;
}

void DimensionMarks::paint(QPainter& p, const QColor& line, const QColor& label) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(line, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path());
  const QFont font = gfx::uiFont(10.5, gfx::UiWeight::medium);
  p.setFont(font);
  p.setPen(label);
  const QString w = QString::number(widthPx) + QStringLiteral(" px");
  const QString h = QString::number(heightPx) + QStringLiteral(" px");
  const double lineH = QFontMetricsF(font).height();
  const double ww = gfx::digitTextWidth(font, w);
  const double hw = gfx::digitTextWidth(font, h);
  gfx::drawDigitText(p, QRectF(origin.x() + size.width() / 2 - ww / 2, origin.y() - gap - lineH / 2, ww, lineH),
                     Qt::AlignCenter, w);
  // Moving the origin to the middle of the left line before turning lets the height label be
  // centred on (0, 0); it then reads from bottom to top.
  p.translate(origin.x() - gap, origin.y() + size.height() / 2);
  p.rotate(-90);
  gfx::drawDigitText(p, QRectF(-hw / 2, -lineH / 2, hw, lineH), Qt::AlignCenter, h);
  p.restore();
}

}  // namespace pellavo
