// The per-pixel steps of person mattes on the CPU. Values are the raw
// working values of every input (premultiplied sRGB in the sRGB space; in the
// linear space each channel is brought to sRGB first and back at the end), so
// the arithmetic is the same in both spaces.

#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::cpu {

namespace {

using Kind = pictureop::MatteKernel::Kind;

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline V3 clampv(V3 c, float lo, float hi) { return {clampf(c.x, lo, hi), clampf(c.y, lo, hi), clampf(c.z, lo, hi)}; }
inline V3 clampv(V3 c, V3 lo, V3 hi) { return {clampf(c.x, lo.x, hi.x), clampf(c.y, lo.y, hi.y), clampf(c.z, lo.z, hi.z)}; }
inline V3 maxv(V3 c, float m) { return {std::max(c.x, m), std::max(c.y, m), std::max(c.z, m)}; }
inline V3 divv(V3 a, V3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
inline float smoothstep(float e0, float e1, float x) {
  const float t = clampf((x - e0) / (e1 - e0), 0, 1);
  return t * t * (3.0f - 2.0f * t);
}
inline float mix(float a, float b, float t) { return a + (b - a) * t; }
inline V3 mix(V3 a, V3 b, float t) { return a + (b - a) * t; }
inline float luma(V3 c) { return dot(c, {0.299f, 0.587f, 0.114f}); }
inline float fract(float v) { return v - std::floor(v); }
// sin with its argument reduced by plain float steps, as the GLSL copy does,
// so that the grain hash makes the same bits in both evaluators.
inline float reducedSin(float x) {
  const float k = std::floor(x * 0.15915494f + 0.5f);
  float r = x - k * 6.28125f;
  r = r - k * 0.0019353071795864769f;
  const float r2 = r * r;
  float s = -2.5052108e-08f;
  s = s * r2 + 2.7557319e-06f;
  s = s * r2 - 1.9841270e-04f;
  s = s * r2 + 8.3333333e-03f;
  s = s * r2 - 1.6666667e-01f;
  return r + r * r2 * s;
}

struct Px {
  V3 c;
  float a = 0;
};

// 0: the pixel looks like the plate; 1: clearly different.
float plateDiff(V3 f, V3 p, V3 avgF, V3 avgP, float n) {
  const V3 gain = clampv(divv(avgF, maxv(avgP, 0.001f)), 0.6f, 1.6f);
  const V3 pc = p * gain;
  const float lf = luma(f), lp = luma(pc);
  const V3 dcv = (f - V3{lf, lf, lf}) - (pc - V3{lp, lp, lp});
  const float dc = std::sqrt(dot(dcv, dcv));
  const float ratio = lf / std::max(lp, 0.001f);
  const float shadow = ratio > 0.3f && ratio < 0.97f && dc < 0.045f ? 1.0f : 0.0f;
  const float d = std::max(std::fabs(lf - lp) * (1 - shadow), 1.6f * dc);
  return smoothstep(2.5f * n + 0.015f, 5 * n + 0.05f, d);
}

template <Kind K>
inline Px kernel(const pictureop::MatteKernel& k, const Px* in, int x, int y) {
  switch (K) {
    case Kind::fWeigh: {
      const float w = in[1].c.y;
      return {in[0].c * w, w};
    }
    case Kind::bWeigh: {
      const float w = 1 - in[1].c.y;
      return {in[0].c * w, w};
    }
    case Kind::wNormalize:
      return {clampv(in[0].c * (1 / std::max(in[0].a, 0.02f)), 0, 1), 1};
    case Kind::fbSolve: {
      const V3 f = in[0].c;
      const float a = in[1].c.y;
      const V3 fm = in[2].c * (1 / std::max(in[2].a, 0.001f));
      const V3 bm = in[3].c * (1 / std::max(in[3].a, 0.001f));
      V3 F = clampv(fm + (f - fm * a - bm * (1 - a)) * a, 0, 1);
      F = mix(F, f, smoothstep(0.97f, 1.0f, a));
      return {F * a, a};
    }
    case Kind::lightWrap: {
      const Px fg = in[0];
      const float edge = fg.a * clampf(1 - in[2].a, 0, 1);
      const float kk = clampf(1.6f * edge, 0, 1) * 0.55f;
      return {mix(fg.c, in[1].c * fg.a, kk), fg.a};
    }
    case Kind::lightMatch: {
      const Px p = in[0];
      const V3 bg = in[1].c * (1 / std::max(in[1].a, 0.0001f));
      const V3 fg = in[2].c * (1 / std::max(in[2].a, 0.0001f));
      const float bl = luma(bg), fl = luma(fg);
      const float w = k.params[0] * smoothstep(0.012f, 0.08f, bl);
      const V3 tint = clampv(bg * (1 / std::max(bl, 0.001f)), 0.6f, 1.6f);
      const V3 rgb = p.c * mix(V3{1, 1, 1}, tint, 0.3f * w);
      const float ls = clampf(mix(1, (bl + 0.3f) / (fl + 0.3f), 0.3f * w), 0.88f, 1.1f);
      const V3 o = rgb * ls;
      return {{std::min(o.x, p.a), std::min(o.y, p.a), std::min(o.z, p.a)}, p.a};
    }
    case Kind::plateGate: {
      const V3 f = in[0].c, p = in[1].c;
      const V3 avgF = in[5].c, avgP = in[6].c;
      const float n = k.params[0];
      const V3 gain = clampv(divv(avgF, maxv(avgP, 0.001f)), 0.6f, 1.6f);
      const V3 B = p * gain;
      const float g = plateDiff(f, p, avgF, avgP, n);
      const float s = in[3].c.y;
      const float core = smoothstep(0.85f, 0.98f, s);
      float alpha = in[2].c.y;
      float ap = alpha, conf = 0;
      if (in[4].a > 0.001f) {
        const V3 F = in[4].c * (1 / in[4].a);
        const V3 d = F - B;
        const float dd = dot(d, d);
        ap = clampf(dot(f - B, d) / std::max(dd, 0.0001f), 0, 1);
        conf = smoothstep(0.02f + 40 * n * n, 0.09f + 80 * n * n, dd);
      }
      const float gateW = (1 - conf) * (1 - smoothstep(0.3f, 0.6f, s));
      alpha = alpha * mix(1, g, gateW);
      alpha = mix(alpha, ap, (1 - core) * conf * 0.9f);
      return {{alpha, alpha, alpha}, 1};
    }
    case Kind::plateStat: {
      const float g = plateDiff(in[0].c, in[1].c, in[3].c, in[4].c, k.params[0]);
      const float w = 1 - in[2].c.y;
      return {{g * w, w, 0}, 1};
    }
    case Kind::absLuma: {
      const float d = std::fabs(luma(in[0].c) - luma(in[1].c));
      return {{d, d, d}, 1};
    }
    case Kind::filmGrain: {
      const Px c = in[0];
      const float seed = k.params[1];
      const float qx = static_cast<float>(x), qy = static_cast<float>(y);
      const float a1 = (qx + seed) * 12.9898f + (qy + seed) * 78.233f;
      const float n1 = fract(reducedSin(a1) * 43758.5453f);
      const float s2 = 1.37f * seed;
      const float a2 = (qx + s2) * 39.3468f + (qy + s2) * 11.135f;
      const float n2 = fract(reducedSin(a2) * 24634.6345f);
      const float v = (n1 + n2 - 1) * 2.449f;
      const V3 o = clampv(c.c + V3{1, 1, 1} * (v * k.params[0] * c.a), V3{0, 0, 0}, V3{c.a, c.a, c.a});
      return {o, c.a};
    }
  }
  return {};
}

thread_local std::vector<float> rows;

// One loop per kind, so that each kernel is inlined into its own loop.
template <Kind K>
void kernelRows(const RasterView& dst, const std::vector<const RasterView*>& inputs, const pictureop::MatteKernel& k,
                bool linear) {
  const int width = dst.rect.width();
  const size_t n = inputs.size();
  rows.assign(static_cast<size_t>(width) * 4 * (n + 1), 0.0f);
  float* out = rows.data() + static_cast<size_t>(width) * 4 * n;
  Px px[8];
  if (n > 8) return;
  for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
    for (size_t i = 0; i < n; ++i) {
      float* row = rows.data() + static_cast<size_t>(width) * 4 * i;
      if (inputs[i]) {
        loadRow(*inputs[i], y, row);
      } else {
        std::fill(row, row + static_cast<size_t>(width) * 4, 0.0f);
      }
    }
    for (int xi = 0; xi < width; ++xi) {
      for (size_t i = 0; i < n; ++i) {
        const float* p = rows.data() + static_cast<size_t>(width) * 4 * i + 4 * xi;
        V3 c{p[0], p[1], p[2]};
        if (linear) c = {linearToSrgb(c.x), linearToSrgb(c.y), linearToSrgb(c.z)};
        px[i] = {c, p[3]};
      }
      const Px r = kernel<K>(k, px, dst.rect.x0 + xi, y);
      float* o = out + 4 * xi;
      const float a = clampf(r.a, 0, 1);
      V3 c = clampv(r.c, 0, a);
      if (linear) c = {srgbToLinear(c.x), srgbToLinear(c.y), srgbToLinear(c.z)};
      o[0] = c.x;
      o[1] = c.y;
      o[2] = c.z;
      o[3] = a;
    }
    storeRow(dst, y, out);
  }
}

}  // namespace

void matteKernelRows(const RasterView& dst, const std::vector<const RasterView*>& inputs,
                     const pictureop::MatteKernel& k, bool linear) {
  switch (k.kind) {
    case Kind::fWeigh: return kernelRows<Kind::fWeigh>(dst, inputs, k, linear);
    case Kind::bWeigh: return kernelRows<Kind::bWeigh>(dst, inputs, k, linear);
    case Kind::wNormalize: return kernelRows<Kind::wNormalize>(dst, inputs, k, linear);
    case Kind::fbSolve: return kernelRows<Kind::fbSolve>(dst, inputs, k, linear);
    case Kind::lightWrap: return kernelRows<Kind::lightWrap>(dst, inputs, k, linear);
    case Kind::lightMatch: return kernelRows<Kind::lightMatch>(dst, inputs, k, linear);
    case Kind::plateGate: return kernelRows<Kind::plateGate>(dst, inputs, k, linear);
    case Kind::plateStat: return kernelRows<Kind::plateStat>(dst, inputs, k, linear);
    case Kind::absLuma: return kernelRows<Kind::absLuma>(dst, inputs, k, linear);
    case Kind::filmGrain: return kernelRows<Kind::filmGrain>(dst, inputs, k, linear);
  }
}

}  // namespace pellavo::cpu
