#pragma once
// The kit library joined to the studio: its ports to the nine kit item
// libraries, the scene reader, the shader cost measure, the moment triggers,
// live data and screen sources; and the scene list's origins once the
// switcher exists. Main thread.

namespace pellavo {

class MomentCenter;
class StoreCenter;
class Switcher;

// `moments`: removals that change what the kit lists show raise its revision;
// pages and interactions leave through `store`, which releases unused packages.
void wireKitLibrary(MomentCenter& moments, StoreCenter& store);
// Pruning runs only where this was called: in the studio, never in another
// process. The drafts are listed (and orphans pruned) once the event loop runs.
void attachKitLibrary(Switcher& switcher);

}  // namespace pellavo
