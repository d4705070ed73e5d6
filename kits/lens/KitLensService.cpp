/*
 * Applies a referenced lens to one camera layer. The picture is shifted so its extent starts at
 * the origin, tracking and a person mask are gathered only if the item asks for them, and the
 * result is shifted back. The trackers in sources_ are kept per source key, so successive frames
 * of a source must use the same key.
 */
#include "kits/lens/KitLensService.h"

#include "platform/MediaClock.h"

#include <QJsonObject>

namespace pellavo {

KitLensService::KitLensService(Resolver resolver) : resolver_(std::move(resolver)) {}

std::shared_ptr<const KitLensItem> KitLensService::resolve(const QString& reference) const {
  return resolver_ ? resolver_(reference) : nullptr;
}

std::optional<Picture> KitLensService::apply(const QString& lensID, const Picture& camera,
                                             const std::optional<Picture>& mask, const QString& sourceKey,
                                             const PixelBufferRef& sourceBuffer, double time, double amount) {
  const auto item = resolve(lensID);
  // No result here means no lens was applied; the shader is dereferenced below for its mask flag.
  if (!item || !item->shader) return std::nullopt;
  const RectF e = camera.extent();
  if (!e.isFinite() || e.isEmpty()) return std::nullopt;
  // The lens works on a picture whose extent starts at the origin.
  const Picture moved = camera.translated(-e.minX(), -e.minY());

  const LensTrack::Wants wants = item->wants();
  LensTrack::Result tracked = restingLensTrack();
  if (wants.any() && sourceBuffer) {
    tracked = sources_.forSource(sourceKey)->track(sourceBuffer, wants, MediaClock::now());
  }
  std::optional<Picture> personMask;
  if (item->shader->needsMask()) {
    if (mask) {
      // The caller's mask needs the camera's shift to stay aligned.
      personMask = mask->translated(-e.minX(), -e.minY());
    } else if (sourceBuffer) {
      personMask = lensPersonMask(*sourceBuffer, RectF(0, 0, e.width(), e.height()));
    }
  }
  const KitSet set = KitSetting::shaderValues(item->settings, QJsonObject());
  const Picture out =
      item->apply(moved, tracked, personMask, std::vector<float>(set.begin(), set.end()), time, amount);
  return out.translated(e.minX(), e.minY());
}

}  // namespace pellavo
