#pragma once
// The one list of windows that show the scene editor (the editor window and
// the main window while it edits inline). Windows are held weakly: a closed
// and deleted window drops out by itself. Main thread only.

class QWidget;

namespace pellavo {

void registerEditorWindow(QWidget* window);
bool isEditorWindow(const QWidget* window);

}  // namespace pellavo
