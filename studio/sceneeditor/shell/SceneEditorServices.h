#pragma once
// What the scene editor reaches in the areas above it: the views of other
// subsystems it shows and whether its canvas's chat and caption layers have
// something to show. The wiring fills the studio's one (a member of
// StudioModels), which every scene editor made is handed; an editor given
// none keeps empty ones of its own.

#include "studio/sceneeditor/EditorViews.h"
#include "studio/sceneeditor/canvas/EditorCanvas.h"

namespace pellavo {

struct SceneEditorServices {
  EditorViews views;
  EditorCanvas::ContentServices canvas;
};

}  // namespace pellavo
