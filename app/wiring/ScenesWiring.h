#pragma once
// The new-scene gallery's layouts: the scene items of the store's installed
// packages and of the kit drafts.

namespace pellavo {

class Defaults;
class KitLibrary;
struct SceneTemplateServices;

// Into `templates`, the studio's, which every gallery host of the studio is handed.
void wireScenes(KitLibrary& kits, Defaults& defaults, SceneTemplateServices& templates);

}  // namespace pellavo
