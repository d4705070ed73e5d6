#pragma once
// What the layer inspector reads of the installed looks and lenses (those of
// `source` and `library`), with the lenses' settings cards over the values in `itemSettings`.

#include <memory>

namespace pellavo {

class EditorLenses;
class EditorLooks;
class ItemSettings;
class LensCards;
class LensLibrary;
class LookSource;

std::shared_ptr<EditorLooks> installedEditorLooks(const LookSource& source);
std::shared_ptr<EditorLenses> installedEditorLenses(const LensLibrary& library);
std::shared_ptr<LensCards> installedLensCards(const LensLibrary& library, ItemSettings& itemSettings);

}  // namespace pellavo
