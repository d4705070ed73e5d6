/*
 * Answers the scene editor's item lookups from the interactions library, converting the entry on
 * each call and keeping no copy, so the editor sees the library's present state.
 */
#include "kits/interactions/EditorInteractions.h"

#include "kits/interactions/InteractionLibrary.h"

namespace pellavo::interaction {

namespace {

class EditorEntries final : public ::pellavo::InteractionLibrary {
 public:
  explicit EditorEntries(const interaction::InteractionLibrary& library) : library_(library) {}
  std::optional<Entry> entry(const QString& itemID) const override {
    const auto e = library_.entry(itemID);
    if (!e) return std::nullopt;
    // An entry that does not say whether it is hidden counts as shown.
    return Entry{e->id, e->origin, e->folder, e->hidden.value_or(false)};
  }

 private:
  const interaction::InteractionLibrary& library_;
};

}  // namespace

std::shared_ptr<::pellavo::InteractionLibrary> editorInteractionLibrary(const InteractionLibrary& library) {
  return std::make_shared<EditorEntries>(library);
}

}  // namespace pellavo::interaction
