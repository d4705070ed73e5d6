#pragma once
// The scene editor's view of the installed interactions (its 3D-item
// template looks up where an item's files are), answered by the library.

#include "engine/sceneedits/EditorServices.h"

#include <memory>

namespace pellavo::interaction {

class InteractionLibrary;

// Over `library`, which outlives what the editor holds of it.
std::shared_ptr<::pellavo::InteractionLibrary> editorInteractionLibrary(const InteractionLibrary& library);

}  // namespace pellavo::interaction
