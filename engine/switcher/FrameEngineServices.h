#pragma once
// The switcher's seam to the frame engine: the whole state to draw and the
// demand for optional pictures, each replaced as one value.

#include "engine/compositor/CompositorState.h"

#include <memory>

namespace pellavo {

class Compositor;
class FrameStore;

class FrameEngineServices {
 public:
  virtual ~FrameEngineServices() = default;
  // Replaces the engine's state; the engine copies it under its own lock.
  virtual void setState(const CompositorState& state) = 0;
  virtual void setDemand(const CompositorDemand& demand) = 0;
  // Starts the frame clock.
  virtual void start() = 0;
  // Whether the program picture carries on-air graphics over its scene.
  virtual bool programOnAir() const { return false; }
};

// The studio's one frame engine behind the seam.
class EngineLink final : public FrameEngineServices {
 public:
  // A frame engine of its own, delivering to `frames`.
  explicit EngineLink(FrameStore& frames);
  explicit EngineLink(std::unique_ptr<Compositor> engine);
  ~EngineLink() override;
  void setState(const CompositorState& state) override;
  void setDemand(const CompositorDemand& demand) override;
  void start() override;
  bool programOnAir() const override;
  Compositor& engine() { return *engine_; }

 private:
  std::unique_ptr<Compositor> engine_;
};

}  // namespace pellavo
