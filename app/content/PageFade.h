#pragma once
// Kept apart from the switcher's headers: the scene model has its own Motion.

class QWidget;

namespace pellavo {

// The old page's picture fades out over the new page, so a change of section
// never shows an empty pane.
void fadeOutGrab(QWidget* pane, QWidget* old);

}  // namespace pellavo
