#pragma once
// The lenses of installed kit packages ("lenses.json" in the packages root)
// and the references camera layers name them by: a "kit:" item id, or one of
// six plain lens names of older scenes that stand for the installed lens whose
// item name is the slug of that lens's title.

#include "kits/lens/KitLensItem.h"
#include "kits/library/KitItemLibrary.h"
#include "kits/library/KitKind.h"

#include <QString>

#include <vector>

namespace pellavo {

// The lens kind's row: its package folder, index file and texts.
KitKind lensKitKind();

class LensLibrary : public KitItemLibrary<KitLensItem> {
 public:
  // Reads the index of `root` when made; safe from any thread.
  explicit LensLibrary(QString root);

  static std::optional<KitLensItem> readLens(const KitLibraryEntry& entry);

  // The pickers' descriptions, in index order.
  std::vector<Lens> lenses() const;
  // The installed lens a camera layer's reference stands for, or none.
  Ptr resolve(const QString& reference) const;
  // The plain lens name's title, or none for a name older scenes never used.
  static std::optional<QString> legacyLensTitle(const QString& name);
};

}  // namespace pellavo
