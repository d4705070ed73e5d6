#pragma once
// What the layer inspector reads of the installed looks and lenses, with the
// lenses' settings cards.

#include <memory>

namespace pellavo {

class EditorLenses;
class EditorLooks;
class LensCards;

std::shared_ptr<EditorLooks> installedEditorLooks();
std::shared_ptr<EditorLenses> installedEditorLenses();
std::shared_ptr<LensCards> installedLensCards();

}  // namespace pellavo
