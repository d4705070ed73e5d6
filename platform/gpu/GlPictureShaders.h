#pragma once
// GLSL passes of the GL picture evaluator, one per operation or filter step.
// Every pass draws one node's pixels into a texture that covers a whole-pixel
// rectangle of the plane (texel (0, 0) is plane pixel uOrigin; rows run up).
// Inputs are textures with their own rectangles; outside them they read as
// transparent black, as in the CPU evaluator.

#include <string>

namespace pellavo::gl::passes {

enum class Pass {
  color, bufferBgra, bufferNv12, linearGradient, radialGradient, rounded, crop, clampEdges, shift, bilinear, areaReduce,
  lanczos, over, colorMatrix, blend, dissolve, toneCurve, colorControls, vignette, colorSplit, blurAcross, blurDown,
  enlarge, boxAcross, boxDown, rowSums, areaAverage, cellAverage, expandCells, encodeSrgb, colorCube, look, matte,
};

// The full fragment source of a pass.
std::string fragmentSource(Pass pass);
const char* name(Pass pass);

}  // namespace pellavo::gl::passes
