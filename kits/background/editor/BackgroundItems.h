#pragma once
// What the background editor reads of the installed animated backgrounds: the
// items in the library's order, one by id with its document's path, the item a
// scene background resolves to, the titles older motion styles stood for, and
// the 3D host's frames that 3D backgrounds show in their tiles. The default
// holds nothing, so an editor without kits still shows its notice.

#include "kits/background/KitBackgroundItem.h"
#include "engine/model/Background.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class AudioScope;
class BackgroundLibrary;
struct KitBackgroundThreeHost;
class ThreeFrameSource;

class BackgroundItems {
 public:
  using Ptr = std::shared_ptr<const KitBackgroundItem>;
  virtual ~BackgroundItems() = default;
  virtual std::vector<Ptr> items() const { return {}; }
  virtual Ptr item(const QString& /*id*/) const { return nullptr; }
  // The document file of the library entry with that id; none when there is no entry.
  virtual std::optional<QString> itemPath(const QString& /*id*/) const { return std::nullopt; }
  virtual Ptr resolve(const Background& /*background*/) const { return nullptr; }
  virtual std::optional<QString> legacyTitle(const QString& /*style*/) const { return std::nullopt; }
  // Where the tiles of three.js backgrounds register their scene; none: nowhere.
  virtual const KitBackgroundThreeHost* threeHost() const { return nullptr; }
  // None: a 3D background's tile shows its ground colour.
  virtual std::shared_ptr<ThreeFrameSource> threeFrames() const { return nullptr; }
  // The mix's scope, which the previews and the meter of items that react to sound hear; none: silence.
  virtual std::shared_ptr<AudioScope> scope() const { return nullptr; }
};

// Over a library of installed backgrounds.
class LibraryBackgroundItems : public BackgroundItems {
 public:
  explicit LibraryBackgroundItems(const BackgroundLibrary& library, std::shared_ptr<ThreeFrameSource> three = nullptr,
                                  std::shared_ptr<AudioScope> scope = nullptr);
  std::vector<Ptr> items() const override;
  Ptr item(const QString& id) const override;
  std::optional<QString> itemPath(const QString& id) const override;
  Ptr resolve(const Background& background) const override;
  std::optional<QString> legacyTitle(const QString& style) const override;
  const KitBackgroundThreeHost* threeHost() const override;
  std::shared_ptr<ThreeFrameSource> threeFrames() const override { return three_; }
  std::shared_ptr<AudioScope> scope() const override { return scope_; }

 private:
  const BackgroundLibrary& library() const { return library_; }
  const BackgroundLibrary& library_;
  std::shared_ptr<ThreeFrameSource> three_;
  std::shared_ptr<AudioScope> scope_;
};

// The item chosen for a scene background: kind, id, document path, settings
// dropped, speed kept, and the item's own colours unless the scene's pair is
// one of its palettes.
void applyBackgroundItem(const KitBackgroundItem& item, Background& background, const BackgroundItems& items);

}  // namespace pellavo
