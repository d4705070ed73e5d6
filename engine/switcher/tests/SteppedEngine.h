#pragma once
// The real frame engine behind the switcher, ticked by the test on the fake
// clock (its thread never starts), and process activity that does nothing.

#include "engine/compositor/Compositor.h"
#include "engine/switcher/FrameEngineServices.h"

#include <memory>

namespace pellavo::test {

class NoActivity final : public ProcessActivity {
 public:
  void begin(Level, const QString&) override {}
  void end() override {}
};

class SteppedEngine final : public FrameEngineServices {
 public:
  explicit SteppedEngine(Compositor& engine) : engine_(engine) {}
  void setState(const CompositorState& state) override { engine_.setState(state); }
  void setDemand(const CompositorDemand& demand) override { engine_.setDemand(demand); }
  void start() override { engine_.restartTimer(); }
  bool programOnAir() const override { return engine_.programOnAir(); }

 private:
  Compositor& engine_;
};

// An engine for these tests: 30 fps, two threads, no activity, no log; its
// scenes drawn with `scenes` (none: only the layers that need no other subsystem).
inline Compositor::Options steppedEngineOptions(FrameStore& frames, int width, int height,
                                                const RendererServices* scenes = nullptr) {
  Compositor::Options o;
  o.rendererServices = scenes;
  o.store = &frames;
  o.activity = std::make_unique<NoActivity>();
  o.fps = [] { return 30; };
  o.log = [](const QString&) {};
  o.threads = 2;
  o.perf = false;
  o.programWidth = width;
  o.programHeight = height;
  return o;
}

}  // namespace pellavo::test
