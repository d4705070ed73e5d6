#pragma once
// The go-live engine joined to the studio around it: the chat hub's readers,
// moderation, the program picture for the cover, the recording and the
// account service's question whether a broadcast is live.

namespace pellavo {

// Before the first use of the shared engine: its neighbours.
void configureStudioLive();
// Once the application has started: the links that need the engine itself.
void installStudioLive();

}  // namespace pellavo
