#pragma once
// The scene editor's view of the installed interactions (its 3D-item
// template looks up where an item's files are), answered by the library.

#include "engine/sceneedits/EditorServices.h"

#include <memory>

namespace pellavo::interaction {

std::shared_ptr<::pellavo::InteractionLibrary> editorInteractionLibrary();

}  // namespace pellavo::interaction
