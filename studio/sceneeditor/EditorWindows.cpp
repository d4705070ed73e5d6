#include "studio/sceneeditor/EditorWindows.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace pellavo {

namespace {

QList<QPointer<QWidget>>& editorWindows() {
  static QList<QPointer<QWidget>> windows;
  return windows;
}

}  // namespace

void registerEditorWindow(QWidget* window) {
  auto& windows = editorWindows();
  windows.removeAll(nullptr);
  if (window && !windows.contains(window)) windows.append(window);
}

bool isEditorWindow(const QWidget* window) {
  if (!window) return false;
  for (const auto& w : editorWindows())
    if (w == window) return true;
  return false;
}

}  // namespace pellavo
