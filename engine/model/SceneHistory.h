#pragma once
// Undo and redo of scene edits, per scene. A continuous gesture arrives as a
// stream of small changes; changes with the same change key less than the
// merge window apart fold into one undo step. Lives in memory only.

#include "engine/model/StudioScene.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace pellavo {

struct SceneHistory {
  struct LastChange {
    QUuid scene;
    QString key;
    double at = 0;
    bool operator==(const LastChange&) const = default;
  };

  QHash<QUuid, std::vector<StudioScene>> undoStack;  // oldest first
  QHash<QUuid, std::vector<StudioScene>> redoStack;
  std::optional<LastChange> last;
  int limit = 100;
  double mergeWindow = 1;  // seconds

  // `at` is the time of the change in seconds; only differences between calls matter.
  void record(const StudioScene& old, const StudioScene& changed, double at);
  std::optional<StudioScene> undo(const StudioScene& current);
  std::optional<StudioScene> redo(const StudioScene& current);
  // Drops everything kept for a deleted scene.
  void removeScene(const QUuid& sceneID);

  // What kind of change leads from `old` to `changed`: "name", "background",
  // "<layer id>.frame|.content|.look", "<ids>.multi", or none when the change
  // must stand alone (layers added, removed, reordered, hidden, locked or regrouped).
  static std::optional<QString> changeKey(const StudioScene& old, const StudioScene& changed);
};

}  // namespace pellavo
