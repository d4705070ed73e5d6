#pragma once
// Reordering scenes by dragging their cards. A drag carries the scene id and a
// token of that one drag; only a drag whose token the screen started moves
// anything, so text dragged in from another program changes nothing.

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

class QMimeData;

namespace pellavo {

class Switcher;

inline constexpr char kSceneDragFormat[] = "application/x-pellavo-scene";

struct SceneDrag {
  QUuid id;
  QByteArray token;
};

// The drag's data: the scene format ("<ID> <token>") and the id as plain text.
QMimeData* sceneDragData(const SceneDrag& drag);
// The scene drag in `data`, or none for anything else (plain text included).
std::optional<SceneDrag> readSceneDrag(const QMimeData* data);

// The step run when the dragged card enters `target`'s card: the dragged scene
// takes the target's place, unless one of them is on the stage strip and the
// other is not.
void reorderScenes(Switcher& sw, const std::optional<QUuid>& dragging, const QUuid& target);

}  // namespace pellavo
