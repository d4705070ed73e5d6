#pragma once
// The agent chat's place in the studio window.

namespace pellavo {

// The store's own-creations route shows the agent chat panel.
void registerAgentPage();

}  // namespace pellavo
