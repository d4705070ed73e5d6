#pragma once
// The scene renderer's lenses: a camera layer that wears a lens gets the lens
// item of its reference, the newest tracked values of its own camera (the
// source's tracker, on the host clock), a person mask only when the shader
// reads one, and the lensed picture back.
//
// Lens references resolve through the index of installed lenses
// ("lenses.json" in the packages root: "kit:" ids, each entry naming its
// package folder and document), read again whenever the index changes. An
// entry whose document does not read resolves to none.

#include "kits/lens/KitLensItem.h"
#include "studio/renderer/Neighbours.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class KitLensService final : public LensLibrary {
 public:
  using Resolver = std::function<std::shared_ptr<const KitLensItem>(const QString& reference)>;

  // `resolver` unset: the installed lenses' index in the packages root.
  explicit KitLensService(Resolver resolver = nullptr);

  std::optional<Picture> apply(const QString& lensID, const Picture& camera, const std::optional<Picture>& mask,
                               const QString& sourceKey, const PixelBufferRef& sourceBuffer, double time,
                               double amount) override;

  std::shared_ptr<const KitLensItem> resolve(const QString& reference);

  // The lens item of a "kit:" reference in an index file (none when the index,
  // the entry or the document does not read).
  static std::shared_ptr<const KitLensItem> readIndexed(const QString& indexPath, const QString& reference);

 private:
  Resolver resolver_;
  std::mutex lock_;
  QDateTime indexStamp_;
  QHash<QString, std::shared_ptr<const KitLensItem>> items_;
};

}  // namespace pellavo
