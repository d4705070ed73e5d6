#pragma once
// The new-scene gallery's layouts: the scene items of the store's installed
// packages and of the kit drafts.

namespace pellavo {

void wireScenes();

}  // namespace pellavo
