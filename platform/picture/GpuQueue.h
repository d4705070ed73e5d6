#pragma once
// The GPU command queue that pictures may be drawn on. The GPU layer derives
// its queue from this; CPU rendering only carries it along, so that contexts
// made over a queue keep it.

namespace pellavo {

class GpuQueue {
 public:
  virtual ~GpuQueue() = default;
};

}  // namespace pellavo
