#pragma once
// How much grain a cut-out camera layer adds to the scene under it.

namespace pellavo {

// The camera's noise (0…1 scale), scaled down as far as the layer shows the
// camera smaller than its frame, less one 8-bit step and at most 4/255; 0
// where that comes to 0.3/255 or less.
double matteGrainAmount(double noise, double layerHeight, double sourceHeight);

}  // namespace pellavo
