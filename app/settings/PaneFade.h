#pragma once
// Kept apart from the switcher's headers: the scene model has its own Motion.

#include <functional>

class QWidget;

namespace pellavo {

// Fades `page` in over what lies below it in 0.14 s, then runs `done`; with
// motion off, or `page` not shown, runs `done` at once.
void fadeInPage(QWidget* page, std::function<void()> done);

}  // namespace pellavo
