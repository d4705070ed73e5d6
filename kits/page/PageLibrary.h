#pragma once
// The page kits of installed packages ("pages.json" in the packages root).

#include "kits/library/KitItemLibrary.h"
#include "kits/library/KitKind.h"
#include "kits/page/PageItem.h"

namespace pellavo {

// The page kind's row: its package folder, index file and texts.
KitKind pageKitKind();

class PageLibrary : public KitItemLibrary<PageItem> {
 public:
  // Reads the index of `root` when made; safe from any thread.
  explicit PageLibrary(QString root);

  static std::optional<PageItem> readPage(const KitLibraryEntry& entry);
};

}  // namespace pellavo
