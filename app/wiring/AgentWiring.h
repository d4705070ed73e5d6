#pragma once
// The agent chat's place in the studio window.

namespace pellavo {

class StudioModels;

// The store's own-creations route shows the agent chat panel over the studio's
// conversation; the drafts the agent saves are listed again in the studio's drafts.
void registerAgentPage(StudioModels& models);

}  // namespace pellavo
