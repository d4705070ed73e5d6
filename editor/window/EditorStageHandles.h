#pragma once
// The layer laid exactly over the viewer's picture: while playback stands it
// outlines the selected overlay, moves it by its outline and resizes it by
// its corners (keeping its shape), snaps it to the picture's centre lines
// with a guide, and a click selects what lies under it. A whole drag is one
// undo step.

#include "editor/model/EditorEdit.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace pellavo {

class EditorDocument;
class EditorPlayer;

class EditorStageHandles final : public QWidget {
  Q_OBJECT
 public:
  EditorStageHandles(EditorDocument& doc, EditorPlayer& player, QWidget* parent);

  struct Target {
    QUuid overlay;
    NRect frame;
  };
  // The selected overlay on the picture at the playhead; none while playing.
  std::optional<Target> target() const;
  // The outline of a target in this layer's points.
  QRectF viewRect(const NRect& frame) const;
  bool guideV() const { return guideV_; }
  bool guideH() const { return guideH_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void pick(QPointF at);
  void begin();
  void end();

  EditorDocument& doc_;
  EditorPlayer& player_;
  // -1: the outline (a move), 0…3: a corner (0 top left, 1 top right, 2 bottom left, 3 bottom right).
  int grip_ = -2;
  QPointF pressAt_;
  std::optional<Target> pressed_;
  std::optional<NRect> start_;
  bool guideV_ = false, guideH_ = false;
};

}  // namespace pellavo
