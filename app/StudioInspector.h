#pragma once
// What the layer inspector reads from subsystems the editor may not link:
// the installed looks and lenses with the lenses' settings cards, and the
// camera's background plate and segmentation state.

namespace pellavo {

void installLayerInspectorServices();

}  // namespace pellavo
