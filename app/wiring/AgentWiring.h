#pragma once
// The agent chat's place in the studio window.

namespace pellavo {

class StudioModels;

// The store's own-creations route shows the agent chat panel over the studio's
// conversation; the drafts the agent saves are listed again in the studio's drafts.
void registerAgentPage(StudioModels& models);

// At the studio's start: the temporary folders of agent runs that an earlier
// studio left (killed before the run's guard could remove them), a day old.
void removeLeftAgentRunFolders();

}  // namespace pellavo
