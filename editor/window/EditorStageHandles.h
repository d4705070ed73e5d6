#pragma once
// The layer laid exactly over the viewer's picture: while playback stands it
// outlines the selected overlay, plain title or imported clip, moves it by its
// outline and resizes it by its corners (overlays and clips keep their shape,
// a title grows its text), snaps it to the picture's centre lines with a
// guide, and a click selects what lies under it. A whole drag is one undo
// step.

#include "editor/model/EditorEdit.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace pellavo {

class EditorDocument;
class EditorPlayer;

class EditorStageHandles final : public QWidget {
  Q_OBJECT
 public:
  EditorStageHandles(EditorDocument& doc, EditorPlayer& player, QWidget* parent);
  // The layer reaches this far past the picture on every side, so corner
  // squares on the picture's edges show whole and can be grabbed from outside.
  static constexpr int kReach = 11;
  // The picture inside the layer: from (kReach, kReach), this size.
  QSizeF stageSize() const { return {std::max(width() - 2.0 * kReach, 0.0), std::max(height() - 2.0 * kReach, 0.0)}; }

  struct Target {
    enum class Kind { overlay, title, clip };
    Kind kind = Kind::overlay;
    QUuid id;
    NRect frame;  // overlays and clips: their frame at the playhead
    QRectF box;   // titles: their box in output pixels
  };
  // The one selected overlay, title or clip on the picture at the playhead;
  // none while playing.
  std::optional<Target> target() const;
  // The outline of a frame, or of a target, in this layer's points (the picture's origin at kReach).
  QRectF viewRect(const NRect& frame) const;
  QRectF viewRect(const Target& target) const;
  bool guideV() const { return guideV_; }
  bool guideH() const { return guideH_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  // What a drag started from.
  struct Start {
    NRect frame;  // a title's box divided by the output size
    double x = 0, y = 0, size = 0;  // a title's anchor and text size
  };
  void pick(QPointF at);
  void begin();
  void move(QPointF d);
  void resize(QPointF d);
  void end();
  // Which item and time the still should show; empty while nothing is selected alone or a drag runs.
  QString refreshKey() const;
  void followSelection();

  EditorDocument& doc_;
  EditorPlayer& player_;
  // -1: the outline (a move), 0…3: a corner (0 top left, 1 top right, 2 bottom left, 3 bottom right).
  int grip_ = -2;
  QPointF pressAt_;
  std::optional<Target> pressed_;
  std::optional<Start> start_;
  bool guideV_ = false, guideH_ = false;
  QString stillKey_;
  QTimer still_;
};

}  // namespace pellavo
