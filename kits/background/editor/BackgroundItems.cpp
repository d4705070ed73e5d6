/*
 * Answers the editor's questions by forwarding them to a library of installed backgrounds, and
 * writes a chosen item into a scene background.
 */
#include "kits/background/editor/BackgroundItems.h"

#include "kits/background/BackgroundLibrary.h"

namespace pellavo {

// The library is held by reference and must outlive this object; the two shared sources may be
// null.
LibraryBackgroundItems::LibraryBackgroundItems(const BackgroundLibrary& library, std::shared_ptr<ThreeFrameSource> three,
                                               std::shared_ptr<AudioScope> scope)
    : library_(library), three_(std::move(three)), scope_(std::move(scope)) {}

std::vector<BackgroundItems::Ptr> LibraryBackgroundItems::items() const { return library().items(); }

BackgroundItems::Ptr LibraryBackgroundItems::item(const QString& id) const { return library().item(id); }

std::optional<QString> LibraryBackgroundItems::itemPath(const QString& id) const { return library().documentPath(id); }

BackgroundItems::Ptr LibraryBackgroundItems::resolve(const Background& background) const {
  return library().resolve(background);
}

std::optional<QString> LibraryBackgroundItems::legacyTitle(const QString& style) const {
  return BackgroundLibrary::legacyMotionTitle(style);
}

const KitBackgroundThreeHost* LibraryBackgroundItems::threeHost() const { return &library_.threeHost; }

void applyBackgroundItem(const KitBackgroundItem& item, Background& background, const BackgroundItems& items) {
  bool paletteMatches = false;
  // Checked before any colour is written, and both colours must match the same palette.
  for (const auto& palette : item.palettes)
    if (palette.base == background.color && palette.accent == background.color2) paletteMatches = true;
  background.kind = Background::Kind::animated;
  background.itemID = item.id;
  background.itemPath = items.itemPath(item.id);
  background.itemNumbers.reset();
  background.itemColors.reset();
  // A fresh motion resets its other settings; the scene's speed goes before the item's, which
  // counts only when no motion was set.
  BackgroundMotion motion;
  motion.speed = background.motion ? background.motion->speed : item.speed;
  background.motion = motion;
  // A pair the user picked from the item's palettes survives; any other gives way to the item's
  // base and accent.
  if (!paletteMatches) {
    background.color = item.base;
    background.color2 = item.accent;
  }
}

}  // namespace pellavo
