#pragma once
// The GPU command queue that pictures may be drawn on. The GPU layer derives
// its queue from this; CPU rendering carries it along, so that contexts made
// over a queue keep it, and offers every picture to it first.

#include "platform/picture/Geometry.h"

namespace pellavo {

class Picture;
class PixelBuffer;
enum class WorkingSpace;

class GpuQueue {
 public:
  virtual ~GpuQueue() = default;

  // Draws the picture into `target` exactly as the CPU evaluator would (same
  // origin rule, same working space). False when the GPU could not draw it
  // this time (no device, a time-out, a lost context, a refused size); the
  // target's contents are then unspecified and the caller draws it itself.
  virtual bool renderPicture(const Picture& picture, PixelBuffer& target, PointF origin, WorkingSpace space) {
    (void)picture, (void)target, (void)origin, (void)space;
    return false;
  }
};

}  // namespace pellavo
