#pragma once
// The frame with resize handles around the selected layer (or the union of a
// multiple selection), and the measuring lines beside the canvas picture.
// Both are values the canvas builds on every paint and pointer event: they
// compute their geometry and draw themselves; the canvas owns the drags and
// changes the scene.

#include "engine/model/Geometry.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace pellavo {

// The L of a corner handle: in `r`, from (minX, minY + arm) to (minX, minY) to (minX + arm, minY).
struct CornerBracket {
  double arm = 0;
  QPainterPath path(const QRectF& r) const;
};

struct SelectionBox {
  // A handle's column and row, each −1, 0 or 1 (left/top, middle, right/bottom).
  struct H {
    int x = 0;
    int y = 0;
    bool operator==(const H&) const = default;
  };
  static constexpr double kHandleSide = 26;

  NRect frame;
  QSizeF size;  // the canvas in points
  bool locked = false;
  bool proportional = false;
  bool widthHandles = false;
  QString info;

  // The box in canvas points.
  QRectF rect() const;
  double arm() const;
  std::vector<H> handles() const;
  QPointF handlePoint(H h) const;
  QRectF handleArea(H h) const;
  // The last handle in list order whose square holds `p` (box coordinates).
  std::optional<H> handleAt(QPointF p) const;
  // Where the info tag's 160 × 24 frame goes: below the box when there is room, else above.
  QRectF infoFrame() const;

  // How far each handle is into its active state (hovered, or any drag),
  // 0…1, and the info tag's opacity; the canvas eases both.
  struct Look {
    std::function<double(H)> active;
    double info = 0;
  };
  // Draws outline, handles (thicker as they grow active) and the info tag while it shows.
  void paint(QPainter& p, const Look& look) const;
  // The settled look: the hovered handle (or all while resizing) active, the tag shown while resizing.
  void paint(QPainter& p, std::optional<H> hovered, bool resizing) const;
};

struct DimensionMarks {
  QPointF origin;
  QSizeF size;
  int widthPx = 0;
  int heightPx = 0;
  double gap = 16;
  double tick = 4;
  double hole = 28;

  // The lines and ticks, without labels.
  QPainterPath path() const;
  void paint(QPainter& p, const QColor& line, const QColor& label) const;
};

}  // namespace pellavo
