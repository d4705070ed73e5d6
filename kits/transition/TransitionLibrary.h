#pragma once
// The transitions of installed kit packages ("transitions.json" in the
// packages root, indented with sorted keys) and the styles they add to the
// studio's transition picker after the built-in fade and cut.
//
// Installed documents are read leniently: an author's draft went through the
// full reader when it was made, so here defaults fill what is missing and only
// a shader that does not compile (or a video it reads that is not there)
// keeps an item out.

#include "kits/library/KitItemLibrary.h"
#include "kits/library/KitKind.h"
#include "kits/transition/KitTransitionItem.h"
#include "engine/switcher/Transitions.h"

#include <QString>

#include <vector>

namespace pellavo {

// The transition kind's row: its package folder, index file and texts.
KitKind transitionKitKind();

class TransitionLibrary : public KitItemLibrary<KitTransitionItem> {
 public:
  // Reads the index of `root` when made; safe from any thread.
  explicit TransitionLibrary(QString root);

  static std::optional<KitTransitionItem> readTransition(const KitLibraryEntry& entry);

  // Installs an entry of an added package (the index is written only with
  // `save`); none, with nothing changed, when its document does not load.
  Ptr add(const KitLibraryEntry& entry, bool save) { return install(entry, save); }

  // One style per installed item, in index order.
  std::vector<TransitionStyle> styles() const;
};

// What the switcher and the compositor need of a kit item.
TransitionKitRun transitionKitRun(const KitTransitionItem& item);
TransitionStyle kitTransitionStyle(const KitTransitionItem& item);

}  // namespace pellavo
