#pragma once
// Where a caption layer's words go so that they cover no text of their scene:
// the layer's own frame, unless a visible text there (a name tag with its
// plate, a title, a ticker) would meet it; then the nearest height where it
// meets none, the frame itself when the canvas has no such height.

#include "engine/model/StudioScene.h"

namespace pellavo {

NRect captionClearFrame(const NRect& frame, const StudioScene& scene);

}  // namespace pellavo
