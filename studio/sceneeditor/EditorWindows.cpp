#include "studio/sceneeditor/EditorWindows.h"

#include <QWidget>

namespace pellavo {

namespace {

// Kept on the window itself, which so says it until it is deleted.
constexpr char kShowsEditor[] = "pellavoShowsSceneEditor";

}  // namespace

void registerEditorWindow(QWidget* window) {
  if (window) window->setProperty(kShowsEditor, true);
}

bool isEditorWindow(const QWidget* window) { return window && window->property(kShowsEditor).toBool(); }

}  // namespace pellavo
