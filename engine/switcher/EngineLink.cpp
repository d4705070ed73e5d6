/*
 * Passes the switcher's state, demand, start and on-air query straight to the one Compositor it
 * owns. That engine is either handed in or built here to deliver into the given store, which is
 * passed by address and not owned.
 */
#include "engine/compositor/Compositor.h"
#include "engine/switcher/FrameEngineServices.h"

namespace pellavo {

EngineLink::EngineLink(FrameStore& frames) : engine_(std::make_unique<Compositor>([&frames] {
  Compositor::Options options;
  options.store = &frames;
  return options;
}())) {}
EngineLink::EngineLink(std::unique_ptr<Compositor> engine) : engine_(std::move(engine)) {}
// Defined here because the header only declares Compositor, and unique_ptr needs the full type to
// delete it.
EngineLink::~EngineLink() = default;
void EngineLink::setState(const CompositorState& state) { engine_->setState(state); }
void EngineLink::setDemand(const CompositorDemand& demand) { engine_->setDemand(demand); }
void EngineLink::start() { engine_->start(); }
bool EngineLink::programOnAir() const { return engine_->programOnAir(); }

}  // namespace pellavo
