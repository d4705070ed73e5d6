#include "kits/interactions/EditorInteractions.h"

#include "kits/interactions/InteractionLibrary.h"

namespace pellavo::interaction {

namespace {

class EditorEntries final : public ::pellavo::InteractionLibrary {
 public:
  std::optional<Entry> entry(const QString& itemID) const override {
    const auto e = interaction::InteractionLibrary::shared().entry(itemID);
    if (!e) return std::nullopt;
    return Entry{e->id, e->origin, e->folder, e->hidden.value_or(false)};
  }
};

}  // namespace

std::shared_ptr<::pellavo::InteractionLibrary> editorInteractionLibrary() { return std::make_shared<EditorEntries>(); }

}  // namespace pellavo::interaction
