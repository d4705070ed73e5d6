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

// Gives the free pages inside every arena back to the system: what a
// finished piece of work (a take and its scan) freed between blocks still in
// use stays resident otherwise. Walks every arena; call it when such work ends.
void returnFreedMemory();

}  // namespace pellavo
