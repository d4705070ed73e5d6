#pragma once
// What a moment lays over the program: sprites (images moved, scaled, turned
// and faded by their own tracks) and particle emitters (many copies of one
// image released over time). Every particle comes from a hash of its
// emitter's seed and its number, so a time always gives the same picture,
// live, in previews and when a recording is rendered again.

#include "kits/library/MomentMods.h"
#include "kits/moments/KitTracks.h"
#include "platform/picture/Picture.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {

using KitAssetLookup = std::function<std::optional<QString>(const QString& name)>;

struct KitRange {
  double lo = 0, hi = 0;
  double at(double r) const { return lo + r * (hi - lo); }
  bool operator==(const KitRange&) const = default;
};

struct MomentOverlay {
  struct Sprite {
    Picture image;  // empty when the file could not be checked
    double size = 0.2;
    KitTrack x, y, scale, rotate, opacity;
  };
  struct Emitter {
    Picture image;
    double rate = 8, life = 2, start = 0;
    std::optional<double> stop;
    KitRange fromX{0, 1}, fromY{-0.1, -0.05}, velX{0, 0}, velY{0.2, 0.4}, size{0.04, 0.07}, spin{0, 0};
    double gravity = 0, fadeIn = 0.15, fadeOut = 0.4;
    double seed = 1;
  };
  std::vector<Sprite> sprites;
  std::vector<Emitter> emitters;
  double loop = 0;

  static constexpr int kMaxParticles = 80;  // rate × life of one emitter
  static constexpr int kMaxSprites = 8;
  static constexpr int kMaxEmitters = 3;
  static constexpr double kMinRate = 0.2, kMaxRate = 60;  // particles a second
  static constexpr double kMinLife = 0.2, kMaxLife = 12;  // seconds

  // Over `picture` inside `rect` (origin bottom left) at `t` seconds since the
  // moment started, with the moment's current strength 0…1.
  static Picture render(const Picture& picture, const MomentMods* mods, const std::vector<Sprite>& sprites,
                        const std::vector<Emitter>& emitters, const RectF& rect, double t, double strength, double loop);
  Picture render(const Picture& picture, const MomentMods* mods, const RectF& rect, double t, double strength) const {
    return render(picture, mods, sprites, emitters, rect, t, strength, loop);
  }

  // The particles of one emitter drawn at `t` (oldest first, the newest 80 at
  // most) in a picture `height` pixels tall.
  struct Particle {
    long long n;
    double x, y;  // fractions, top left origin
    double pixels, angle, alpha;
  };
  static std::vector<Particle> particles(const Emitter& emitter, const MomentMods::Part& part, bool modded, double t,
                                         double strength, double height);

  // The seven random numbers of particle `n`: fromX, fromY, velX, velY, size, angle, spin.
  static std::array<double, 7> particleRandoms(double seed, long long n);
};

// What the overlay's readers add to a moment's result.
struct MomentAssets {
  std::set<QString> assets;
  std::set<QString> features;
};

// "sprites" and "emitters" of a moment document.
struct MomentOverlayReading {
  std::vector<MomentOverlay::Sprite> sprites;
  std::vector<MomentOverlay::Emitter> emitters;
};
MomentOverlayReading readMomentOverlay(KitObject& document, bool hold, double duration, double limit,
                                       const KitAssetLookup* lookup, MomentAssets& result);

// A number, or [min, max] in either order, within the limits.
KitRange readKitRange(KitObject* object, const QString& key, double min, double max, KitRange fallback);
// The image named by the object's "asset": checked, read, and warned about
// when it has no transparent pixels. Empty without a lookup; none on errors.
std::optional<Picture> readOverlayImage(KitObject& object, const KitAssetLookup* lookup, MomentAssets& result);

}  // namespace pellavo
