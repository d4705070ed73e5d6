/*
 * Keeps whole scenes as undo and redo steps, in stacks keyed by scene id. Recording stores the
 * state before a change, while undo and redo hand back a stored state and put the caller's current
 * one on the opposite stack; the caller has to put the returned scene in place. The note of the
 * last change decides whether the next one joins the same step, and undo and redo clear it.
 */
#include "engine/model/SceneHistory.h"

#include <algorithm>

namespace pellavo {

std::optional<QString> SceneHistory::changeKey(const StudioScene& old, const StudioScene& changed) {
  if (old.layers.size() != changed.layers.size()) return std::nullopt;
  // Comparing ids place by place catches reordering as well as replaced layers.
  for (size_t i = 0; i < old.layers.size(); ++i)
    if (old.layers[i].id != changed.layers[i].id) return std::nullopt;
  if (old.groups != changed.groups) return std::nullopt;

  std::vector<size_t> touched;
  for (size_t i = 0; i < old.layers.size(); ++i)
    if (old.layers[i] != changed.layers[i]) touched.push_back(i);
  // With no layer changed, a new name takes precedence; any other difference is reported as
  // background.
  if (touched.empty()) return old.name != changed.name ? QStringLiteral("name") : QStringLiteral("background");

  for (size_t i : touched) {
    const Layer& a = old.layers[i];
    const Layer& b = changed.layers[i];
    if (a.visible != b.visible || a.locked != b.locked || a.group != b.group) return std::nullopt;
  }
  if (touched.size() == 1) {
    const Layer& a = old.layers[touched.front()];
    const Layer& b = changed.layers[touched.front()];
    const QString id = uuidText(a.id);
    // Checked in this order, so a change to both frame and content counts as a frame change.
    if (a.frame != b.frame) return id + QStringLiteral(".frame");
    if (a.kind != b.kind) return id + QStringLiteral(".content");
    return id + QStringLiteral(".look");
  }
  QStringList ids;
  for (size_t i : touched) ids.append(uuidText(old.layers[i].id));
  // Sorting makes the key independent of the stacking order.
  ids.sort();
  return ids.join(QLatin1Char(',')) + QStringLiteral(".multi");
}

void SceneHistory::record(const StudioScene& old, const StudioScene& changed, double at) {
  if (old == changed) return;
  const std::optional<QString> key = changeKey(old, changed);
  // Nothing is pushed, since the state before the gesture is already stored. Changes at 0, 0.6 and
  // 1.2 seconds with one key make a single step, as each gap is under the default window of 1.
  if (key && last && last->scene == old.id && last->key == *key && at - last->at < mergeWindow) {
    last->at = at;  // the window slides with every merged change
    return;
  }
  std::vector<StudioScene>& undos = undoStack[old.id];
  undos.push_back(old);
  // The oldest steps go first; a negative limit means no trimming.
  if (limit >= 0 && undos.size() > static_cast<size_t>(limit))
    undos.erase(undos.begin(), undos.begin() + static_cast<std::ptrdiff_t>(undos.size() - static_cast<size_t>(limit)));
  // A new change makes the undone states unreachable.
  redoStack.remove(old.id);
  if (key) last = LastChange{old.id, *key, at};
  else last.reset();
}

std::optional<StudioScene> SceneHistory::undo(const StudioScene& current) {
  auto it = undoStack.find(current.id);
  if (it == undoStack.end() || it->empty()) return std::nullopt;
  StudioScene restored = std::move(it->back());
  it->pop_back();
  redoStack[current.id].push_back(current);
  // Otherwise an edit right after the undo could merge into the earlier step, and the restored
  // state would not be recorded.
  last.reset();
  return restored;
}

std::optional<StudioScene> SceneHistory::redo(const StudioScene& current) {
  auto it = redoStack.find(current.id);
  if (it == redoStack.end() || it->empty()) return std::nullopt;
  StudioScene restored = std::move(it->back());
  it->pop_back();
  undoStack[current.id].push_back(current);
  last.reset();
  return restored;
}

void SceneHistory::removeScene(const QUuid& sceneID) {
  undoStack.remove(sceneID);
  redoStack.remove(sceneID);
  if (last && last->scene == sceneID) last.reset();
}

}  // namespace pellavo
