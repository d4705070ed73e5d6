#pragma once
// The rows of the layers panel: one custom-painted widget, 28 pt per row,
// whose only child is the rename field. Clicks select, a double click renames,
// the chevron folds a group, the lock and the eye toggle; a press moved 4 pt
// becomes a drag, tracked here in the list's own coordinates (no system drag,
// so it behaves the same on every platform plug-in), with a drop marker
// between rows or an outline on the group it would go into. Every change is
// written as one whole scene through the switcher.

#include "studio/layers/LayerRows.h"

#include <QMenu>
#include "studio/layers/RenameField.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

namespace pellavo {

class FrameStore;
class Switcher;

class LayerList : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDragStart = 4;

  explicit LayerList(Switcher& sw, QWidget* parent = nullptr);

  // The edited scene with this list's folded groups (an empty scene when none is edited).
  LayerListing listing() const;
  // The rows as last listed; relisted on every change of the scene, the selection or the folding.
  const std::vector<LayerRow>& rows() const { return rows_; }
  const std::optional<LayerDrag>& drag() const { return drag_; }
  const QSet<QUuid>& collapsed() const { return collapsed_; }
  void toggleExpand(const QUuid& group);
  std::optional<QUuid> hoveredRow() const { return hovered_; }

  // From the widget's coordinates to the rows' own, whose origin is the first row's top-left corner.
  static QPointF toRows(QPointF point);
  static QPointF fromRows(QPointF point);
  // Hit areas of row `index`, in the widget's coordinates.
  QRectF rowRect(int index) const;
  QRectF chevronRect(int index) const;
  QRectF nameRect(int index) const;
  QRectF lockRect(int index) const;
  QRectF eyeRect(int index) const;

  // Where a row stands in its motion after the rows changed: how far it is
  // still drawn from its place (points), how opaque (a new row fades in) and
  // how far its chevron has turned (degrees, 90 open).
  struct RowPose {
    double shift = 0;
    double opacity = 1;
    double chevron = 0;
    bool operator==(const RowPose&) const = default;
  };
  RowPose rowPose(int index) const;

  RenameField* renameField() const { return field_; }
  // The item menu opened last, while it exists.
  QMenu* itemMenu() const { return menu_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void rowsChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  enum class Area { none, row, chevron, lock, eye };
  struct Press {
    QPointF at;
    LayerRow row;
    Area area = Area::none;
    bool dragging = false;
  };

  int rowAt(double y) const;
  Area areaAt(int index, QPointF point) const;
  void refresh();
  void fitHeight();
  void startRowsMotion(const std::vector<LayerRow>& before, const QSet<QUuid>& collapsedBefore);
  void syncRenameField();
  void setHovered(std::optional<QUuid> id);
  void select(const LayerRow& row, Qt::KeyboardModifiers modifiers);
  void startRename(const LayerRow& row);
  void write(const LayerListing& changed);
  void finishDrop();
  void paintRow(class QPainter& p, int index, const LayerRow& row, const LayerRowLook& look);

  Switcher& sw_;
  QSet<QUuid> collapsed_;
  std::vector<LayerRow> rows_;
  std::optional<LayerDrag> drag_;
  std::optional<Press> press_;
  bool swallowRelease_ = false;
  std::optional<QUuid> hovered_;
  QPointer<RenameField> field_;
  std::optional<QUuid> fieldFor_;
  QPointer<QMenu> menu_;
  // The rows' motion: each row springs from where it stood (`fromShift_`),
  // new rows fade in and a folded or opened group turns its chevron.
  std::optional<QUuid> listedScene_;
  QSet<QUuid> foldedBefore_;
  QHash<QUuid, double> fromShift_;
  QSet<QUuid> entering_;
  QSet<QUuid> turning_;
  double rowsMotion_ = 1;  // 0 at the change … 1 in place
};

}  // namespace pellavo
