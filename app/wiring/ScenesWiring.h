#pragma once
// The new-scene gallery's layouts: the scene items of the store's installed
// packages and of the kit drafts.

namespace pellavo {

class KitLibrary;
struct SceneTemplateServices;

// Into `templates`, the studio's, which every gallery host of the studio is handed.
void wireScenes(KitLibrary& kits, SceneTemplateServices& templates);

}  // namespace pellavo
