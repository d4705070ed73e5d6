#pragma once
// The animated backgrounds of installed kit packages ("backgrounds.json" in
// the packages root) and how a scene background finds its item: by id, by
// document path, by the item's name when its package was replaced by another,
// or by the style name of the older animated backgrounds.

#include "kits/background/KitBackgroundItem.h"
#include "kits/background/KitBackgroundThreeDraw.h"
#include "kits/library/KitItemLibrary.h"
#include "kits/library/KitKind.h"

#include <QString>

namespace pellavo {

// The background kind's row: its package folder, index file and texts.
KitKind backgroundKitKind();

class BackgroundLibrary : public KitItemLibrary<KitBackgroundItem> {
 public:
  // Reads the index of `root` when made; safe from any thread.
  explicit BackgroundLibrary(QString root);

  static std::optional<KitBackgroundItem> readBackground(const KitLibraryEntry& entry);

  // The item a scene background shows, or none (the plain ground colour).
  Ptr resolve(const Background& background) const;
  // The document file of an installed item.
  std::optional<QString> documentPath(const QString& id) const;
  // The item title an older scene's motion style stood for, or none.
  static std::optional<QString> legacyMotionTitle(const QString& style);

  // How the three.js backgrounds of this library, drawn by the renderer and the
  // editor's tiles, reach the 3D host; filled once by the host's owner.
  KitBackgroundThreeHost threeHost;
};

}  // namespace pellavo
