#pragma once
// The GL evaluator of picture graphs: every operation and built-in filter as
// GLSL passes, giving the pictures the CPU evaluator gives (within a level or
// two per channel). Nodes are drawn whole into textures over the region the
// output needs of them, inputs first; the result is read back through a pixel
// buffer object and copied into the target only when the work finished in time.

#include "platform/gpu/GlDevice.h"
#include "platform/picture/Geometry.h"

#include <chrono>

namespace pellavo {

class Picture;
class PixelBuffer;
enum class WorkingSpace;

class GlPictureEvaluator {
 public:
  // Largest texture side and node area the evaluator makes; larger work is refused (CPU path).
  static constexpr int kMaxNodePixels = 16'777'216;

  // Same contract as PictureRenderer::render. False, with the target's
  // contents unspecified, when the device is lost, the work timed out or a
  // pass could not be made.
  static bool render(GlDevice& device, const Picture& picture, PixelBuffer& target, PointF origin,
                     WorkingSpace space, std::chrono::milliseconds timeout);
};

}  // namespace pellavo
