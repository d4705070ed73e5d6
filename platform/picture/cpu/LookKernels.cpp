// The per-pixel kernels of colour looks on the CPU. The GL evaluator runs the
// same arithmetic in GLSL (platform/gpu/GlLookShaders.cpp); keep the two in
// step. Colour is straight sRGB inside the kernels in both working spaces.
//
// Parameters by kind: finish (grain, vignette, gain, seed, 1 / grain scale,
// grain offset x, y); highlights (threshold); light (halation, bloom, bloom
// tint r, g, b); skin (amount); vhs (seed, amount, line count).

#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::cpu {

namespace {

using Kind = pictureop::LookKernel::Kind;

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline V3 clamp01(V3 c) { return {clamp01(c.x), clamp01(c.y), clamp01(c.z)}; }
inline float fract(float v) { return v - std::floor(v); }

inline float smoothstep(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

inline float luma(V3 c) { return dot(c, {0.2126f, 0.7152f, 0.0722f}); }
inline V3 lin(V3 c) {
  return {std::pow(std::max(c.x, 0.0f), 2.2f), std::pow(std::max(c.y, 0.0f), 2.2f),
          std::pow(std::max(c.z, 0.0f), 2.2f)};
}
inline V3 gam(V3 c) {
  constexpr float k = 1.0f / 2.2f;
  return {std::pow(std::max(c.x, 0.0f), k), std::pow(std::max(c.y, 0.0f), k), std::pow(std::max(c.z, 0.0f), k)};
}

// sin with its argument reduced by plain float steps, so that the GLSL copy
// makes the same bits: the hash multiplies any difference by 43758.
inline float reducedSin(float x) {
  const float k = std::floor(x * 0.15915494f + 0.5f);
  float r = x - k * 6.28125f;
  r = r - k * 0.0019353071795864769f;
  const float r2 = r * r;
  // Taylor terms to r^11 hold to float precision on [−π, π].
  float s = -2.5052108e-08f;
  s = s * r2 + 2.7557319e-06f;
  s = s * r2 - 1.9841270e-04f;
  s = s * r2 + 8.3333333e-03f;
  s = s * r2 - 1.6666667e-01f;
  return r + r * r2 * s;
}

inline float lkHash(float px, float py) {
  const float d = px * 12.9898f + py * 78.233f;
  return fract(reducedSin(d) * 43758.5453f);
}

// Premultiplied working-space pixel to straight sRGB and back.
struct Pixel {
  V3 c;
  float a = 0;
};
inline Pixel load(const float* p, bool linear) {
  Pixel out;
  out.a = p[3];
  if (out.a > 0) {
    const float inv = 1.0f / out.a;
    out.c = {p[0] * inv, p[1] * inv, p[2] * inv};
    if (linear) out.c = {linearToSrgb(out.c.x), linearToSrgb(out.c.y), linearToSrgb(out.c.z)};
  }
  return out;
}
inline void store(float* p, V3 c, float a, bool linear) {
  a = clamp01(a);
  c = clamp01(c);
  if (linear) c = {srgbToLinear(c.x), srgbToLinear(c.y), srgbToLinear(c.z)};
  p[0] = c.x * a;
  p[1] = c.y * a;
  p[2] = c.z * a;
  p[3] = a;
}

// The grain tile sampled bilinearly with wrapping at point (x, y) of the
// plane, the tile scaled by `scale` and moved by (ox, oy).
V3 grainAt(const uint8_t* tile, float x, float y, float inverseScale, float ox, float oy) {
  const float u = (x - ox) * inverseScale - 0.5f;
  const float v = (y - oy) * inverseScale - 0.5f;
  const float fu = std::floor(u), fv = std::floor(v);
  const float tu = u - fu, tv = v - fv;
  auto texel = [&](float cu, float cv) {
    const int iu = static_cast<int>(cu - 256.0f * std::floor(cu / 256.0f)) & 255;
    const int iv = static_cast<int>(cv - 256.0f * std::floor(cv / 256.0f)) & 255;
    const uint8_t* t = tile + 4 * (iu + 256 * (255 - iv));  // the tile's first row is its top
    return V3{t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f};
  };
  const V3 a = texel(fu, fv), b = texel(fu + 1, fv), c = texel(fu, fv + 1), d = texel(fu + 1, fv + 1);
  return (a * (1 - tu) + b * tu) * (1 - tv) + (c * (1 - tu) + d * tu) * tv;
}

void finishPixel(float* p, float qx, float qy, const pictureop::LookKernel& k, bool linear) {
  const Pixel s = load(p, linear);
  if (s.a < 0.001f) return;
  const float w = k.frame.width(), h = k.frame.height();
  const float grain = k.params[0], vignette = k.params[1], gain = k.params[2], seed = k.params[3];
  V3 c = s.c;
  if (vignette > 0) {
    const float dx = (qx / w - 0.5f) * 2, dy = (qy / h - 0.5f) * 2 * 0.92f;
    const float r = std::sqrt(dx * dx + dy * dy);
    c = c * (1 - vignette * smoothstep(0.5f, 1.5f, r));
  }
  c = c * gain;
  if (grain > 0) {
    const V3 g = grainAt(k.grain.get(), qx + static_cast<float>(k.frame.minX()),
                         qy + static_cast<float>(k.frame.minY()), k.params[4], k.params[5], k.params[6]);
    const V3 n = (g - V3{0.5f, 0.5f, 0.5f}) * (1 / 0.16f);
    const float y = clamp01(luma(c));
    const float weight = 0.22f + 3.12f * y * (1 - y);
    c = c + n * (grain * weight);
  }
  const float dither = (lkHash(std::floor(qx) + seed, std::floor(qy) + seed) - 0.5f) * (1 / 255.0f);
  c = c + V3{dither, dither, dither};
  store(p, c, s.a, linear);
}

// Written raw (not as colour): divided by the largest boost, 2.6, so that
// byte pictures keep near-clipping light, and as its square root, so that
// their 256 levels are not all spent on the bright end; lookLight undoes both.
void highlightsPixel(float* p, float threshold, bool linear) {
  const Pixel s = load(p, linear);
  const V3 c = s.a > 0.001f ? s.c : V3{};
  float k = smoothstep(threshold, 1, std::max({c.x, c.y, c.z}));
  const float cb = dot(c, {-0.169f, -0.331f, 0.5f});
  const float cr = dot(c, {0.5f, -0.419f, -0.081f});
  const float skin = smoothstep(0.012f, 0.04f, cr) * (1 - smoothstep(0.17f, 0.22f, cr)) *
                     smoothstep(-0.22f, -0.17f, cb) * (1 - smoothstep(-0.03f, 0.0f, cb));
  k = k * (1 - 0.88f * skin);
  const V3 out = lin(c) * (k * k * (1 + 1.6f * k) * s.a / 2.6f);
  p[0] = std::sqrt(clamp01(out.x));
  p[1] = std::sqrt(clamp01(out.y));
  p[2] = std::sqrt(clamp01(out.z));
  p[3] = 1;
}

void lightPixel(float* p, const float* hal, const float* bloom, const pictureop::LookKernel& k, bool linear) {
  const Pixel s = load(p, linear);
  if (s.a < 0.001f) return;
  V3 l = lin(s.c);
  const V3 h{hal[0] * hal[0] * 2.6f, hal[1] * hal[1] * 2.6f, hal[2] * hal[2] * 2.6f};
  l = l + V3{1.0f, 0.26f, 0.08f} * (luma(h) * k.params[0] * 1.25f);
  const V3 b{bloom[0] * bloom[0] * 2.6f, bloom[1] * bloom[1] * 2.6f, bloom[2] * bloom[2] * 2.6f};
  l = l + b * V3{k.params[2], k.params[3], k.params[4]} * (k.params[1] * 0.8f);
  store(p, gam(V3{std::min(l.x, 1.0f), std::min(l.y, 1.0f), std::min(l.z, 1.0f)}), s.a, linear);
}

void skinPixel(float* p, const float* blurred, float amount, bool linear) {
  const Pixel s = load(p, linear);
  if (s.a < 0.001f) return;
  V3 c = s.c;
  const Pixel bp = load(blurred, linear);
  const V3 b = bp.a > 0.001f ? bp.c : c;
  const float y = luma(c);
  const float cb = dot(c, {-0.169f, -0.331f, 0.5f});
  const float cr = dot(c, {0.5f, -0.419f, -0.081f});
  const float skin = smoothstep(0.015f, 0.045f, cr) * (1 - smoothstep(0.17f, 0.22f, cr)) *
                     smoothstep(-0.22f, -0.17f, cb) * (1 - smoothstep(-0.035f, 0.0f, cb)) * smoothstep(0.12f, 0.28f, y);
  const V3 detail = c - b;
  const float dl = luma(detail);
  const float keep = smoothstep(0.014f, 0.042f, std::fabs(dl));
  const V3 fine = detail * (1 - keep);
  const V3 tint = detail - V3{dl, dl, dl};
  c = c - (fine * 0.85f + tint * (0.35f * keep)) * (skin * amount);
  store(p, c, s.a, linear);
}

void vhsPixel(float* p, const float* lu, const float* ch, float qx, float qy, const pictureop::LookKernel& k,
              bool linear) {
  const Pixel src = load(p, linear);
  if (src.a < 0.001f) return;
  const float w = k.frame.width(), h = k.frame.height();
  const float seed = k.params[0], amount = k.params[1], lines = k.params[2];
  const V3 o = src.c;
  const Pixel pa = load(lu, linear), pb = load(ch, linear);
  const V3 a = pa.a > 0.001f ? pa.c : o;
  const V3 b = pb.a > 0.001f ? pb.c : o;
  const float y = luma(a);
  V3 v = V3{y, y, y} + (b - V3{luma(b), luma(b), luma(b)}) * 1.12f;
  const float line = qy / h * lines;
  v = v * (0.955f + 0.045f * std::cos(line * 6.2831853f));
  const float noise = (lkHash(std::floor(qx / (w / 300)) + seed, std::floor(line * 2) + seed) - 0.5f) * 0.05f *
                      (1 - 0.5f * y);
  v = v + V3{noise, noise, noise};
  const float band = 1 - smoothstep(0, 0.022f, qy / h);
  const float streak = lkHash(std::floor(qx / (w / 60)) + seed * 3, std::floor(line * 2));
  v = v + (V3{streak, streak, streak} - v) * (band * 0.55f);
  store(p, o + (v - o) * amount, src.a, linear);
}

}  // namespace

void lookKernelRows(const RasterView& dst, const RasterView* second, const RasterView* third,
                    const pictureop::LookKernel& k, bool linear) {
  const int width = dst.rect.width();
  std::vector<float> row(static_cast<size_t>(width) * 4), row1, row2;
  if (second) row1.resize(row.size());
  if (third) row2.resize(row.size());
  const float fx = static_cast<float>(k.frame.minX()), fy = static_cast<float>(k.frame.minY());
  // A finish with nothing but its dither leaves opaque byte pixels as they
  // are (the dither stays within half a level), so it need not run there.
  const bool ditherOnly = k.kind == Kind::finish && dst.format == RasterFormat::bgra8 && !(k.params[0] > 0) &&
                          !(k.params[1] > 0) && k.params[2] == 1;
  for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
    loadRow(dst, y, row.data());
    if (second) loadRow(*second, y, row1.data());
    if (third) loadRow(*third, y, row2.data());
    const float qy = static_cast<float>(y) + 0.5f - fy;
    for (int i = 0; i < width; ++i) {
      float* px = row.data() + 4 * i;
      const float qx = static_cast<float>(dst.rect.x0 + i) + 0.5f - fx;
      static const float kNone[4] = {0, 0, 0, 0};
      const float* s1 = second ? row1.data() + 4 * i : kNone;
      const float* s2 = third ? row2.data() + 4 * i : kNone;
      switch (k.kind) {
        case Kind::finish:
          if (!(ditherOnly && px[3] >= 1)) finishPixel(px, qx, qy, k, linear);
          break;
        case Kind::highlights: highlightsPixel(px, k.params[0], linear); break;
        case Kind::light: lightPixel(px, s1, s2, k, linear); break;
        case Kind::skin: skinPixel(px, s1, k.params[0], linear); break;
        case Kind::vhs: vhsPixel(px, s1, s2, qx, qy, k, linear); break;
      }
    }
    storeRow(dst, y, row.data());
  }
}

float lookKernelHash(float x, float y) { return lkHash(x, y); }

}  // namespace pellavo::cpu
