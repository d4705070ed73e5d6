#pragma once
// The remote-control model joined to the studio's landed services.

namespace pellavo {

// Gives the shared remote model its services; called once the studio has started.
void installStudioRemote();

}  // namespace pellavo
