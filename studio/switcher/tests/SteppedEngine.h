#pragma once
// The real frame engine behind the switcher, ticked by the test on the fake
// clock (its thread never starts), and process activity that does nothing.

#include "studio/compositor/Compositor.h"
#include "studio/switcher/CompositorLink.h"

namespace pellavo::test {

class NoActivity final : public ProcessActivity {
 public:
  void begin(Level, const QString&) override {}
  void end() override {}
};

class SteppedEngine final : public CompositorLink {
 public:
  explicit SteppedEngine(Compositor& engine) : engine_(engine) {}
  void setState(const CompositorState& state) override { engine_.setState(state); }
  void setDemand(const CompositorDemand& demand) override { engine_.setDemand(demand); }
  void start() override { engine_.restartTimer(); }

 private:
  Compositor& engine_;
};

}  // namespace pellavo::test
