#pragma once
// The interactions installed from kit packages: index file
// "interactions.json" in the packages root, each entry's item parsed (and its
// 2D script test-run) when the library is made, kept with its script text.
// Lookups return copies.

#include "kits/interactions/InteractionItem.h"
#include "kits/library/KitItemLibrary.h"
#include "kits/library/KitKind.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

// The interaction kind's row: its package folder, index file and texts.
KitKind interactionKitKind();

}  // namespace pellavo

namespace pellavo::interaction {

// An installed interaction and the script its document names.
struct InstalledInteraction {
  InteractionItem item;
  QString script;
};

class InteractionLibrary : public KitItemLibrary<InstalledInteraction> {
 public:
  // Reads the index in `root`.
  explicit InteractionLibrary(const QString& root);

  std::optional<InteractionItem> item(const QString& id) const;
  std::optional<QString> script(const QString& id) const;
  std::vector<InteractionItem> items() const;

  // None (and no change) when the entry's item cannot be loaded.
  Ptr add(const Entry& entry, bool saved) { return install(entry, saved); }

  static std::optional<InstalledInteraction> loadItem(const Entry& entry);
};

}  // namespace pellavo::interaction
