// Look::apply: a look drawn over a picture as a picture graph. The steps'
// order and figures follow the look's design; resampling on the frame path
// uses halvings (each an exact 2 × 2 average) instead of Lanczos, and the
// per-pixel kernels are picture nodes with a CPU and a GL implementation.

#include "vision/looks/LookCubes.h"
#include "vision/looks/LookRender.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace pellavo {

namespace {

using Kind = pictureop::LookKernel::Kind;

Picture kernel(const Picture& picture, Kind kind, const RectF& frame, std::array<float, 8> params,
               const Picture& second = Picture(), const Picture& third = Picture()) {
  pictureop::LookKernel k;
  k.kind = kind;
  k.frame = frame;
  k.params = params;
  if (kind == Kind::finish) k.grain = lookGrainTile();
  return picture.lookKernel(k, second, third).cropped(frame);
}

// Halves the picture about the origin in x (and in y when `both`); the crop
// keeps the next scaling from merging with this one.
Picture halved(const Picture& picture, bool both) {
  const Picture half = picture.transformed(AffineTransform::scale(0.5, both ? 0.5 : 1));
  return half.cropped(half.extent());
}

// The picture at a quarter of its size: two halvings, so every pixel is the
// average of a 4 × 4 block.
Picture quartered(const Picture& picture) { return halved(halved(picture, true), true); }

// From rectangle `from` to rectangle `to`, scaled and moved.
Picture mapImage(const Picture& picture, const RectF& from, const RectF& to) {
  const AffineTransform t = AffineTransform::translation(-from.minX(), -from.minY())
                                .then(AffineTransform::scale(to.width() / from.width(), to.height() / from.height()))
                                .then(AffineTransform::translation(to.minX(), to.minY()));
  return picture.transformed(t);
}

// Keeps R's size but only 1/f of the horizontal detail: reduced across by f
// (halvings, then the rest bilinear) and stretched back.
Picture smearHorizontally(const Picture& picture, double f, const RectF& r) {
  Picture p = picture.translated(-r.minX(), -r.minY());
  p = p.cropped(p.extent());
  double done = 1;
  while (f / done >= 2) {
    p = halved(p, false);
    done *= 2;
  }
  if (f / done > 1.0001) {
    p = p.transformed(AffineTransform::scale(done / f, 1));
    p = p.cropped(p.extent());
  }
  const double width = std::max(p.extent().width(), 1.0);
  p = p.transformed(
      AffineTransform::scale(r.width() / width, 1).then(AffineTransform::translation(r.minX(), r.minY())));
  return p;
}

// A highlight picture blurred at quarter size and mapped back over E.
Picture glow(const Picture& highlights, const RectF& e4, const RectF& e, double sigma) {
  return mapImage(highlights.clampedToExtent().gaussianBlurred(sigma).cropped(e4), e4, e).cropped(e);
}

float f(double v) { return static_cast<float>(v); }

}  // namespace

Picture Look::apply(const Picture& image, const Look& look, bool fast, double amount, double time) {
  const RectF e = image.extent();
  if (!(amount > 0.01) || !e.isFinite() || e.width() < 2 || e.height() < 2) return image;
  const double a = std::min(amount, 1.0);
  const double w = e.width(), h = e.height();
  Picture picture = image;

  if (look.weave > 0 && !fast) {
    const double k = look.weave * a;
    const double n = std::floor(18 * time);
    const double dx = ((lookHash(n, 311.7) - 0.5) * 0.0026 + std::sin(0.9 * time) * 0.0008) * h * k;
    const double dy = ((lookHash(n, 623.4) - 0.5) * 0.004 + std::sin(1.7 * time) * 0.001) * h * k;
    const double s = 1 + 0.012 * k;
    const double cx = e.midX(), cy = e.midY();
    const AffineTransform t = AffineTransform::translation(-cx, -cy)
                                  .then(AffineTransform::scale(s, s))
                                  .then(AffineTransform::translation(cx + dx, cy + dy));
    picture = picture.transformed(t).cropped(e);
  }

  if (look.skin > 0 && !fast) {
    const Picture half = halved(picture, true);
    const RectF e2 = half.extent();
    const Picture blurred = half.clampedToExtent().gaussianBlurred(std::max(0.014 * h * 0.5, 0.6)).cropped(e2);
    const Picture up = mapImage(blurred, e2, e).cropped(e);
    picture = kernel(picture, Kind::skin, e, {f(look.skin * a)}, up);
  }

  if (look.soften > 0 && !fast) {
    picture = picture.clampedToExtent().gaussianBlurred(look.soften * a * 0.0011 * h).cropped(e);
  }

  const QByteArray bytes = LookCubes::shared().cube(look, amount);
  auto holder = std::make_shared<const QByteArray>(bytes);
  std::shared_ptr<const float> data(holder, reinterpret_cast<const float*>(holder->constData()));
  picture = picture.colorCube(std::move(data), static_cast<size_t>(bytes.size()) / sizeof(float), LookCubes::kSize)
                .cropped(e);

  if (look.vhs > 0) {
    const double k = std::max(w / 1920, 1.0);
    const Picture lu = smearHorizontally(picture, 2.2 * k, e).cropped(e);
    const Picture ch = smearHorizontally(picture, 14 * k, e).clampedToExtent().translated(0.0035 * w, 0).cropped(e);
    const double seed = lookHash(std::floor(30 * time), 1558.5) * 100;
    const double lines = std::min(h / 3.2, 240.0);
    picture = kernel(picture, Kind::vhs, e, {f(seed), f(look.vhs * a), f(lines)}, lu, ch);
  }

  if ((look.halation > 0 || look.bloom > 0) && !fast) {
    const Picture quarter = quartered(picture);
    const RectF e4 = quarter.extent();
    Picture halo, bloom;
    if (look.halation > 0) {
      const Picture hi = kernel(quarter, Kind::highlights, e4, {0.78f});
      halo = glow(hi, e4, e, std::max(0.008 * 0.25 * h, 0.8))
                 .dissolved(glow(hi, e4, e, std::max(0.022 * 0.25 * h, 0.8)), 0.38);
    }
    if (look.bloom > 0) {
      const Picture hb = kernel(quarter, Kind::highlights, e4, {0.7f});
      bloom = glow(hb, e4, e, std::max(0.018 * 0.25 * h, 0.8))
                  .dissolved(glow(hb, e4, e, std::max(0.06 * 0.25 * h, 0.8)), 0.55);
    }
    picture = kernel(picture, Kind::light, e,
                     {f(look.halation * a), f(look.bloom * a), look.bloomTint[0], look.bloomTint[1], look.bloomTint[2]},
                     halo, bloom);
  }

  const double frame = std::floor(24 * time);
  const double g = lookGrainScale(look.grainSize, h);
  float gain = 1;
  if (look.flicker > 0 && !fast) {
    gain = 1 + (static_cast<float>(lookHash(std::floor(18 * time), 935.1)) - 0.5f) * 2 * look.flicker * f(a);
  }
  const double seed = lookHash(frame, 2805.3) * 100;
  const float ox = f(lookHash(frame, 2181.9) * 256 * g), oy = f(lookHash(frame, 2493.6) * 256 * g);
  picture =
      kernel(picture, Kind::finish, e, {f(look.grain * a), f(look.vignette * a), gain, f(seed), f(1 / g), ox, oy});
  return picture;
}

}  // namespace pellavo
