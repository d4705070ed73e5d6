#pragma once
// The canvas's animation, kept out of the canvas zoom's other headers.

#include <functional>

class QObject;

namespace pellavo {

// Runs `step` with progress 0 → 1 along the snappy spring, owned by `owner`;
// a new run replaces the running one. With motion off: step(1) at once.
void animateCanvasView(QObject* owner, std::function<void(double)> step);

}  // namespace pellavo
