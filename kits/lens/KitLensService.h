#pragma once
// The scene renderer's lenses: a camera layer that wears a lens gets the lens
// item of its reference, the newest tracked values of its own camera (the
// source's tracker, on the host clock), a person mask only when the shader
// reads one, and the lensed picture back.
//
// Lens references resolve through the resolver it is made with (the
// studio's: its library of installed lenses).

#include "kits/lens/KitLensItem.h"
#include "engine/renderer/RendererServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class KitLensService final : public LayerLenses {
 public:
  using Resolver = std::function<std::shared_ptr<const KitLensItem>(const QString& reference)>;

  // An unset `resolver` finds no lens.
  explicit KitLensService(Resolver resolver);

  std::optional<Picture> apply(const QString& lensID, const Picture& camera, const std::optional<Picture>& mask,
                               const QString& sourceKey, const PixelBufferRef& sourceBuffer, double time,
                               double amount) override;

  std::shared_ptr<const KitLensItem> resolve(const QString& reference) const;
  // The tracker `apply` follows the source with.
  std::shared_ptr<LensTrack> tracker(const QString& sourceKey) { return sources_.forSource(sourceKey); }

 private:
  Resolver resolver_;
  LensTrack::Sources sources_;
};

}  // namespace pellavo
