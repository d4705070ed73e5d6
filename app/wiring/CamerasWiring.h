#pragma once
// The cameras page's reach into the network: the address phones and action
// cameras send to, and the stream keys of the studio's own ingest.

namespace pellavo {

// The cameras section's page over those.
void wireCamerasPage();

}  // namespace pellavo
