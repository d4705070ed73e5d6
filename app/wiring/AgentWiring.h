#pragma once
// The agent chat's place in the studio window.

namespace pellavo {

class KitLibrary;

// The store's own-creations route shows the agent chat panel; the drafts the
// agent saves are listed again in `kits`.
void registerAgentPage(KitLibrary& kits);

}  // namespace pellavo
