#pragma once
// Which windows show the scene editor (the editor window and the main window
// while it edits inline). Each window says so itself, from its registering
// until it is deleted. Main thread only.

class QWidget;

namespace pellavo {

void registerEditorWindow(QWidget* window);
bool isEditorWindow(const QWidget* window);

}  // namespace pellavo
