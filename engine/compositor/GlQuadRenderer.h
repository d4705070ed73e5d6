#pragma once
// The GL backend of the quad renderer: one draw per quad over its bounds,
// blended premultiplied (one, one minus source alpha) into a half-float target
// cleared to transparent black, buffer sources through clamp-to-edge
// samplers and resident textures through a clamp-to-border (zero) one. Per
// pixel it computes what the CPU backend computes. One dispatch looping over
// every quad per pixel would be the other shape; on a software rasteriser it
// costs ten times as much as per-quad draws.

#include "platform/picture/PixelBuffer.h"
#include "engine/compositor/Quad.h"

#include <chrono>

namespace pellavo {

class BandWorkers;
class GlDevice;

class GlQuadRenderer {
 public:
  // Same contract as QuadRenderer::draw, on the device; false also when the
  // device is lost or the work timed out (the target is then unspecified).
  static bool draw(GlDevice& device, const QuadPlan& plan, PixelBuffer& target, int width, int height,
                   std::chrono::milliseconds timeout);

  // The frame engine's entry: the GL backend when the start-up choice is GL,
  // the CPU backend otherwise and for every frame the GL backend could not draw.
  static bool drawChosen(const QuadPlan& plan, PixelBuffer& target, int width, int height, BandWorkers& workers);
};

}  // namespace pellavo
