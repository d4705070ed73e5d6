#pragma once
// The drawing in progress of a canvas script: a painter on a premultiplied
// sRGB picture with y down, the current path and the paint state that the
// painter does not keep. Like a 2D graphics context, the current path is
// kept in pixels (each point placed through the transform in force when it
// was added) and is not part of the saved state; stroking uses the transform
// in force when it strokes.

#include "platform/picture/PictureTexts.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <vector>

namespace pellavo {

struct CanvasShadow {
  double dx = 0;  // pixels, y down
  double dy = 0;
  double blur = 0;  // pixels
  QColor color = QColor(0, 0, 0, 0);
  bool active() const { return color.alpha() > 0; }
};

struct CanvasPaint {
  QColor fill = QColor(0, 0, 0);
  QColor stroke = QColor(0, 0, 0);
  double lineWidth = 1;
  Qt::PenCapStyle cap = Qt::FlatCap;
  Qt::PenJoinStyle join = Qt::MiterJoin;
  CanvasShadow shadow;
};

class CanvasDrawing {
 public:
  CanvasDrawing(QImage& image, double scale, const QRectF& rect);
  ~CanvasDrawing();

  QImage& image;
  QPainter painter;
  QPainterPath path;  // in pixels
  CanvasPaint paint;
  double scale;
  // In a look-check run, the words drawn so far, in the image's pixels (y
  // down); and whether the check planted them faint.
  std::vector<PictureText> texts;
  bool faintWords = false;

  static constexpr size_t kMaxSavedStates = 512;
  void save();
  void restore();

  // The current path in the painter's present user space; empty when the
  // transform cannot be inverted.
  QPainterPath userPath() const;
  // Adds a path given in user space.
  void addUserPath(const QPainterPath& user);

  // Runs `op`, which paints in user space on the painter it is given, with
  // the shadow first when one is set. `userBounds` bounds what it touches
  // (empty: anywhere).
  void draw(const std::function<void(QPainter&)>& op, const QRectF& userBounds = QRectF());

 private:
  void drawShadow(const std::function<void(QPainter&)>& op, const QRectF& userBounds);
  std::vector<CanvasPaint> saved_;
  size_t unkept_ = 0;  // saves past kMaxSavedStates
};

}  // namespace pellavo
