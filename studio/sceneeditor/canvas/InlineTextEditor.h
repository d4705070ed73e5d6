#pragma once
// A text layer's words edited where they stand on the canvas: a frameless,
// see-through text view in the layer's font, size, colour and alignment
// scaled to the canvas. Every keystroke is written back; Escape or a focus
// loss (after the first half second) ends the editing, and `done` runs once.

#include "engine/model/Geometry.h"
#include "engine/model/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QTextEdit>

#include <functional>

namespace pellavo {

// Where the editor sits and how it draws, from the style, the layer frame and the canvas size in points.
struct InlineTextGeometry {
  double k = 1;    // canvas points per point of the 1080-line canvas
  double pad = 0;  // kept inside the layer's box on the leading and trailing sides
  QRectF rect;     // in canvas points
  QFont font;
  double fontSize = 0;  // the style's size at k, in points
  QColor color;
  Qt::Alignment alignment = Qt::AlignLeft;

  static InlineTextGeometry of(const TextStyle& style, const NRect& frame, QSizeF canvas);
  // The style's font at `scale`: its family when the font library has it, else Inter; never fails.
  static QFont styleFont(const TextStyle& style, double scale);
};

class InlineTextEditor : public QTextEdit {
  Q_OBJECT
 public:
  struct Binding {
    std::function<QString()> get;
    std::function<void(const QString&)> set;
  };
  static constexpr double kGrace = 0.5;  // seconds in which a focus loss is undone

  InlineTextEditor(Binding text, std::function<void()> done, QWidget* parent = nullptr);

  // New values from the canvas: text changed elsewhere replaces the editor's, then the style applies.
  void update(const TextStyle& style, const NRect& frame, QSizeF canvas, QPointF canvasOrigin);
  bool finished() const { return finished_; }
  void finish();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void focusAndSelectAll();

  Binding text_;
  std::function<void()> done_;
  bool finished_ = false;
  bool entered_ = false;
  double born_;
  bool shadow_ = false;
};

}  // namespace pellavo
