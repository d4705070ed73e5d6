#pragma once
// The context menu of layers and groups in the scene editor. Built anew each
// time it opens from the edited scene and the ids it acts on; every item first
// ends text editing in the window, makes the targets the selection, then runs
// one editing operation on the edited scene.

#include "engine/model/StudioScene.h"

#include <QSet>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QWidget;

namespace pellavo {

class FrameStore;
class Switcher;

// What the menu reads from the edited scene when it opens.
struct ItemMenuFacts {
  std::optional<QUuid> single;
  std::vector<QUuid> selected;  // layer ids the targets name, in scene order
  bool groupTarget = false;
  bool inGroup = false;
  std::optional<std::pair<bool, bool>> state;  // (visible, locked) of the first target in scene order
  std::optional<double> aspect;                 // the picture ratio offered for the single source layer
  bool anyRotation = false;                     // some selected layer has a rotation set

  static ItemMenuFacts of(const std::optional<StudioScene>& scene, const QSet<QUuid>& targets, const FrameStore& frames);
};

// Ends text editing in `widget`'s window: a focused line or text edit loses the focus (a rename commits).
void endTextEditing(QWidget* widget);

// The menu for `targets`, owned by `parent`; shown by the caller.
QMenu* makeItemMenu(Switcher& sw, const QSet<QUuid>& targets, QWidget* parent);

}  // namespace pellavo
