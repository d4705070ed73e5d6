/*
 * Draws a moment's sprites and then its particles over a picture, each on top of what is already
 * there. Everything is worked out afresh from the time, with no state between calls. render turns
 * track values and setting modifiers into a size, place and opacity, particles does the same for
 * the emitter's copies alive at that time, and placed transforms the image. Positions are
 * fractions from the top left until render flips them into the picture's bottom-left pixels.
 */
#include "kits/moments/MomentOverlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo {

namespace {

// Floor keeps negative input in range too: -0.25 gives 0.75.
double fract(double v) { return v - std::floor(v); }
// Changing these constants moves every particle of every existing moment.
double hash(double k) { return fract(std::sin(k) * 43758.5453); }

// A negative factor turns the range round, hence the swap: 0.2…0.4 times -1 becomes -0.4…-0.2.
KitRange scaled(KitRange r, double k) {
  r.lo *= k;
  r.hi *= k;
  if (r.lo > r.hi) std::swap(r.lo, r.hi);
  return r;
}

// The image centred on the origin, scaled, turned clockwise on screen by
// `degrees`, moved to (x, y), tinted and faded.
Picture placed(const Picture& image, double scale, double degrees, double x, double y, double alpha,
               const std::optional<MomentMods::RGB>& tint) {
  Picture drawn = image;
  if (tint) {
    PictureColorMatrix m;
    m.m[0][0] = (*tint)[0];
    m.m[1][1] = (*tint)[1];
    m.m[2][2] = (*tint)[2];
    drawn = drawn.colorMatrix(m);
  }
  const RectF e = image.extent();
  // Centring comes first so that scaling and turning happen about the image's middle; the move
  // comes last so neither affects it.
  const AffineTransform t = AffineTransform::translation(-e.midX(), -e.midY())
                                .then(AffineTransform::scale(scale, scale))
                                .then(AffineTransform::rotation(-degrees * std::numbers::pi / 180))
                                .then(AffineTransform::translation(x, y));
  drawn = drawn.transformed(t);
  if (alpha < 0.996) drawn = drawn.multipliedAlpha(alpha);
  return drawn;
}

}  // namespace

std::array<double, 7> MomentOverlay::particleRandoms(double seed, long long n) {
  std::array<double, 7> r{};
  for (int j = 1; j <= 7; ++j) r[size_t(j - 1)] = hash((seed + j) * 311.7 + double(n) * 127.1);
  return r;
}

std::vector<MomentOverlay::Particle> MomentOverlay::particles(const Emitter& e, const MomentMods::Part& part,
                                                            bool modded, double t, double strength, double H) {
  std::vector<Particle> out;
  const double rate = e.rate * part.rate;
  const KitRange velX = scaled(e.velX, part.speed), velY = scaled(e.velY, part.speed);
  const KitRange size = scaled(e.size, part.size), spin = scaled(e.spin, part.spin);
  // Speed squared keeps the path's shape: at double speed a particle is after 1 s where it would
  // have been after 2 s.
  const double gravity = e.gravity * part.gravity * part.speed * part.speed;
  const double fade = std::min(part.opacity, 1.0);
  if (!(rate > 0) || !(e.life > 0) || (modded && !(part.opacity > 0.004))) return out;
  // Particle n is born at start + n / rate. With rate 8, life 2, start 0 and t = 5 this gives 25
  // to 40, the 16 still alive.
  const double firstRaw = std::floor((t - e.life - e.start) * rate) + 1, lastRaw = std::floor((t - e.start) * rate);
  // Negative means nothing is born yet; the upper bound keeps the conversion to an integer exact.
  if (!std::isfinite(firstRaw) || !std::isfinite(lastRaw) || lastRaw < 0 || lastRaw > 1e15) return out;
  const long long last = (long long)lastRaw;
  // With more than 80 alive the oldest are left out.
  const long long first = std::max({(long long)std::max(firstRaw, 0.0), last - kMaxParticles + 1, 0LL});
  for (long long n = first; n <= last; ++n) {
    const double born = double(n) / rate + e.start;
    // Stopping ends the births; particles already out live on.
    if (e.stop && born > *e.stop) continue;
    const double age = t - born;
    if (!(age >= 0 && age < e.life)) continue;
    const auto r = particleRandoms(e.seed, n);
    const double x = e.fromX.at(r[0]) + velX.at(r[2]) * age;
    const double y = e.fromY.at(r[1]) + velY.at(r[3]) * age + gravity / 2 * age * age;
    // The margin lets images centred just outside the frame still reach into it.
    if (!(x > -0.3 && x < 1.3 && y > -0.3 && y < 1.3)) continue;
    const double fadeIn = e.fadeIn > 0 && age / e.fadeIn < 1 ? age / e.fadeIn : 1;
    // With life 2 and fadeOut 0.4, age 1.8 gives 0.5.
    const double fadeOut = e.fadeOut > 0 ? std::min(1.0, (e.life - age) / e.fadeOut) : 1;
    const double pixels = size.at(r[4]) * H;
    if (!(pixels > 0.5)) continue;
    const double alpha = fadeOut * fadeIn * fade * strength;
    if (!(alpha > 0.004)) continue;
    out.push_back({n, x, y, pixels, r[5] * 360 + age * spin.at(r[6]), alpha});
  }
  return out;
}

Picture MomentOverlay::render(const Picture& picture, const MomentMods* mods, const std::vector<Sprite>& sprites,
                              const std::vector<Emitter>& emitters, const RectF& rect, double t, double strength,
                              double loop) {
  if (!(strength > 0.004)) return picture;
  const double W = rect.width(), H = rect.height();
  Picture result = picture;
  // Only sprites follow the loop; emitters get the running time, so their stream does not restart.
  const double spriteTime = loop > 0 ? std::fmod(t, loop) : t;
  for (size_t j = 0; j < sprites.size(); ++j) {
    const Sprite& s = sprites[j];
    const MomentMods::Part part = mods ? mods->sprite(int(j)) : MomentMods::Part{};
    const double x = kitTrackValue(s.x, spriteTime), y = kitTrackValue(s.y, spriteTime);
    const double scale = kitTrackValue(s.scale, spriteTime), rotate = kitTrackValue(s.rotate, spriteTime);
    // Capped before strength is applied, so a boosted opacity of 1.6 at strength 0.5 draws at 0.5.
    double alpha = std::min(part.opacity * kitTrackValue(s.opacity, spriteTime), 1.0);
    const double target = part.size * s.size * H * scale;
    const double imageHeight = s.image.extent().height();
    // An image without height is skipped before it could be divided by.
    if (!(imageHeight > 0) || !(target > 0.5) || !(alpha * strength > 0.004)) continue;
    alpha *= strength;
    result = placed(s.image, target / imageHeight, rotate, rect.x() + x * W, rect.y() + (1 - y) * H, alpha, part.tint)
                 .compositedOver(result);
  }
  for (size_t j = 0; j < emitters.size(); ++j) {
    const Emitter& e = emitters[j];
    const MomentMods::Part part = mods ? mods->emitter(int(j)) : MomentMods::Part{};
    const double imageHeight = e.image.extent().height();
    if (!(imageHeight > 0)) continue;
    for (const Particle& p : particles(e, part, mods != nullptr, t, strength, H))
      result = placed(e.image, p.pixels / imageHeight, p.angle, rect.x() + W * p.x, rect.y() + (1 - p.y) * H, p.alpha,
                      part.tint)
                   .compositedOver(result);
  }
  return result.cropped(rect);
}

}  // namespace pellavo
