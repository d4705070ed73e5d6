#pragma once
// What the layers panel lists and what its gestures do to the scene, apart
// from any widget: the rows (topmost first, a group's members under its row),
// how each row looks, where a dragged row would land, and the scene changes
// of the eye, the lock, a rename and a drop. All of it is recomputed from the
// scene on every use; nothing here keeps scene data.

#include "engine/model/StudioScene.h"

#include <QPointF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

inline constexpr double kLayerRowHeight = 28;
// Pointer x beyond this (in the list's own coordinates) drops into the group above.
inline constexpr double kLayerIndentX = 40;

struct LayerRow {
  QUuid id;  // the layer's, or the group's for a group row
  bool isGroup = false;
  int depth = 0;                // 1 for members of a group
  std::optional<QUuid> group;   // the group of a member row
  bool operator==(const LayerRow&) const = default;
};

struct DropTarget {
  struct Slot {
    int index = -1;  // insertion index among the rows; -1: no valid drop
    bool indent = false;
    bool operator==(const Slot&) const = default;
  };
  struct Into {
    QUuid group;
    bool operator==(const Into&) const = default;
  };
  std::variant<Slot, Into> value;
  bool operator==(const DropTarget&) const = default;

  static DropTarget none() { return {Slot{}}; }
  static DropTarget slot(int index, bool indent) { return {Slot{index, indent}}; }
  static DropTarget into(const QUuid& group) { return {Into{group}}; }
  const Slot* asSlot() const { return std::get_if<Slot>(&value); }
  const Into* asInto() const { return std::get_if<Into>(&value); }
};

struct DropDestination {
  std::optional<QUuid> anchor;  // the moved layers go directly above it; none: the bottom of the stack
  StudioScene::Membership membership;
  bool operator==(const DropDestination&) const = default;
};

struct LayerDrag {
  QUuid item;
  double y = 0;
  std::optional<DropTarget> target;
  bool operator==(const LayerDrag&) const = default;
};

// How one row is drawn.
struct LayerRowLook {
  QString name;
  QString symbol;
  bool expanded = true;
  int tint = 0;  // 2 selected, 1 a member of a selected group
  bool joinTop = false;
  bool joinBottom = false;
  bool visible = true;
  bool dimmed = false;
  bool locked = false;
  bool operator==(const LayerRowLook&) const = default;
};

// The panel's listing state: the edited scene and the folded groups.
struct LayerListing {
  StudioScene scene;
  QSet<QUuid> collapsed;

  std::vector<LayerRow> rows() const;
  std::optional<LayerRow> row(const QUuid& id) const;
  std::vector<LayerRowLook> looks(const std::vector<LayerRow>& rows, const Selection& selection,
                                  bool editVertical) const;
  // Whether the row counts as hidden in the 9:16 layout (only while that layout is edited).
  bool hiddenInVertical(const LayerRow& row, bool editVertical) const;

  // The target under the pointer (x, y in the list's coordinates) for a dragged row.
  DropTarget target(const LayerRow& dragged, QPointF point) const;
  std::optional<DropDestination> destination(const DropTarget& target, const LayerRow& dragged) const;
  // The topmost member of the group that is not moving.
  std::optional<QUuid> groupAnchor(const QUuid& group, const QSet<QUuid>& moving) const;
  // The top-left corner of the drop marker, when one is drawn.
  std::optional<QPointF> marker(const std::optional<LayerDrag>& drag) const;

  // Scene changes; each returns whether the scene changed.
  bool drop(const LayerDrag& drag);
  bool toggleEye(const QUuid& rowID, bool isGroup, bool editVertical);
  bool toggleLock(const QUuid& rowID, bool isGroup);
  bool rename(const QUuid& rowID, bool isGroup, const QString& name);
};

// The selection after a click on a row; `toggle` is Shift or Ctrl held.
Selection clickedSelection(const Selection& current, const LayerRow& row, const StudioScene& scene, bool toggle);

}  // namespace pellavo
