#pragma once
// The new-scene gallery's layouts: the scene items of the store's installed
// packages and of the kit drafts.

namespace pellavo {

class KitLibrary;

void wireScenes(KitLibrary& kits);

}  // namespace pellavo
