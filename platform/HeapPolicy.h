#pragma once
// How the process's allocator treats big blocks. Left to itself, glibc raises
// its mapping threshold to the size of the largest block freed so far (up to
// 32 MB), after which pictures, codec buffers and model tensors come from the
// arenas, where a few small blocks left behind keep a whole take's worth of
// freed pages resident for the rest of the run.

#include <cstddef>

namespace pellavo {

// Blocks of this size and more get mappings of their own, at any time.
inline constexpr std::size_t kBlockApartBytes = 256 * 1024;

// Fixes the threshold (and the arenas' trim point beside it), so that a big
// block goes back to the system when it is freed. Call once, first in main.
void keepBigBlocksApart();

// glibc makes up to eight arenas per core as threads come and keeps each for
// the rest of the run, the free top of each under the trim point resident (a
// trim does not reach a thread's arena's top): after an evening of takes,
// finds and exports some ninety arenas held tens of MB. Bounded to one per
// core the process may use, and no fewer than this, the threads that run at
// once still rarely share one.
inline constexpr int kFewestArenas = 8;
int arenaBound();
// Bounds the arenas to arenaBound(). Call first in main, before any thread.
void boundArenas();

// Gives the free pages inside every arena back to the system: what a
// finished piece of work (a take and its scan) freed between blocks still in
// use stays resident otherwise. Walks every arena; call it when such work ends.
void returnFreedMemory();

// The same on a thread of its own, for the interface thread when a window
// closes: the walk takes every arena's lock in turn. Calls made before a
// queued walk starts are answered by it.
void returnFreedMemorySoon();

}  // namespace pellavo
