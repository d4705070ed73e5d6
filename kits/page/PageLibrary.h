#pragma once
// The page kits of installed packages ("pages.json" in the packages root).

#include "kits/library/KitItemLibrary.h"
#include "kits/page/PageItem.h"

namespace pellavo {

class PageLibrary : public KitItemLibrary<PageItem> {
 public:
  // Reads the index of `root` when made; safe from any thread.
  explicit PageLibrary(QString root);

  static std::optional<PageItem> readPage(const KitLibraryEntry& entry);
};

}  // namespace pellavo
