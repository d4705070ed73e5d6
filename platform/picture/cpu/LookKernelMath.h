#pragma once
// The arithmetic the CPU look kernels share: colour steps, the hash that must
// make the GL copy's bits, the byte power tables, pixel loads and stores, and
// the eight-lane helpers of the byte paths. Included by the kernels' file
// alone, which builds with the flags the hash needs (no fused multiply-adds).

#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pellavo::cpu::lookrows {

// The loop that follows writes arrays that do not overlap its reads. Only
// GCC builds the product; clang builds the sanitizer and fuzz trees, where a
// vectorising request that the sanitizers defeat would be an error.
#if defined(__clang__)
#define PELLAVO_NO_OVERLAP
#else
#define PELLAVO_NO_OVERLAP _Pragma("GCC ivdep")
#endif

using Kind = pictureop::LookKernel::Kind;

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float clamp01(float v) {
  v = v < 0.0f ? 0.0f : v;
  return v > 1.0f ? 1.0f : v;
}
inline V3 clamp01(V3 c) { return {clamp01(c.x), clamp01(c.y), clamp01(c.z)}; }
// floor for the coordinates and hash arguments here (all well inside ±2^31):
// the same value as std::floor without a library call, so loops stay inline.
inline float floorOf(float v) {
  const float t = static_cast<float>(static_cast<int>(v));
  return t - static_cast<float>(t > v);
}
inline float fract(float v) { return v - floorOf(v); }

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
  const float k = floorOf(x * 0.15915494f + 0.5f);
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

// The hash with both products made beforehand (px × 12.9898, py × 78.233):
// rows and columns share them, and the sum is the same as made in one go.
inline float lkHashOf(float dx, float dy) { return fract(reducedSin(dx + dy) * 43758.5453f); }
inline float lkHash(float px, float py) { return lkHashOf(px * 12.9898f, py * 78.233f); }

// Opaque byte pixels (the frame path) take their powers from tables: a
// straight channel is then one of 256 values, and a result that becomes a
// byte only needs to know which byte. Both give what pow gives.
struct PowerTables {
  float linear[256];     // (i / 255)^2.2, as lin() makes it from the byte's float
  float threshold[257];  // the least value whose gam() rounds to byte i; [256] is past 1
  // The greatest byte whose threshold lies at or below the least value of
  // bucket j. Buckets are the float's top bits above kLowBits: even in size
  // relative to the value, as the thresholds of a power curve are, so the
  // search from there takes a step or two at either end of the range.
  static constexpr uint32_t kLowBits = 0x33800000u;  // 2^-24, well below the first threshold
  static constexpr int kBucketShift = 15;
  static constexpr int kBuckets = ((0x3f800000u - kLowBits) >> kBucketShift) + 1;  // through 1.0
  uint8_t start[kBuckets];
  float byteValue[256];  // i / 255 as the rows hold it
  PowerTables() {
    constexpr float k = 1.0f / 255.0f;
    for (int i = 0; i < 256; ++i) {
      linear[i] = std::pow(static_cast<float>(i) * k, 2.2f);
      byteValue[i] = static_cast<float>(i) * k;
    }
    threshold[0] = -1;
    for (int i = 1; i < 256; ++i) threshold[i] = static_cast<float>(std::pow((i - 0.5) / 255.0, 2.2));
    threshold[256] = 2;
    int b = 0;
    for (int j = 0; j < kBuckets; ++j) {
      const float v = bucketStart(j);
      while (b < 255 && threshold[b + 1] <= v) ++b;
      start[j] = static_cast<uint8_t>(b);
    }
    for (int j = 0; j < kBuckets; ++j) {
      const int past = start[j] + 2;
      oneStep &= past > 256 || threshold[past] >= bucketStart(j + 1);
    }
  }
  // The least value of bucket j.
  static float bucketStart(int j) {
    const uint32_t bits = kLowBits + (static_cast<uint32_t>(j) << kBucketShift);
    float v = 0;
    if (j > 0) std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // No bucket holds two thresholds, so one step from its start ends every search.
  bool oneStep = true;
  static int bucketOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < kLowBits ? 0 : static_cast<int>((bits - kLowBits) >> kBucketShift);
  }
  // The byte a row value came from.
  static int byteOf(float v) { return static_cast<int>(v * 255.0f + 0.5f); }
  // The byte gam(v) rounds to, for v in 0…1, from v's bucket, when
  // `oneStep` holds: thresholds then lie further apart than a bucket is
  // wide, so one step without a branch ends the search.
  int gammaLevelInOneStep(int bucket, float v) const {
    const int b = start[bucket];
    return b + (threshold[b + 1] <= v);
  }
  // gam(v) as a byte's row value, for v in 0…1.
  float gammaByte(float v) const {
    int b = gammaLevelInOneStep(bucketOf(v), v);
    if (!oneStep) {
      while (threshold[b + 1] <= v) ++b;
    }
    return byteValue[b];
  }
};
inline const PowerTables& powerTables() {
  static const PowerTables tables;
  return tables;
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

// lin() of a loaded pixel: from the table when it is an opaque byte pixel.
inline V3 linOf(const Pixel& s, bool bytes, const PowerTables& t) {
  if (bytes && s.a == 1.0f) {
    return {t.linear[PowerTables::byteOf(s.c.x)], t.linear[PowerTables::byteOf(s.c.y)],
            t.linear[PowerTables::byteOf(s.c.z)]};
  }
  return lin(s.c);
}

// What a band keeps between rows; each pool thread holds one.
struct RowScratch {
  std::vector<float> row, row1, row2, columns;
  std::vector<int> texels;
};

// A tile byte as the value it stands for.
inline float grainTexel(uint8_t v) { return static_cast<float>(v) / 255.0f; }

// The tile coordinate of a plane coordinate, wrapped: the tile repeats.
inline int wrapTexel(float c) { return static_cast<int>(c - 256.0f * floorOf(c / 256.0f)) & 255; }

// Eight byte pixels at a time for the finish: lanes are pixels, so each
// takes the scalar loop's steps in its order and rounds as it does, and the
// result is stored as storeRow would store the scalar loop's floats.
// These helpers pass 32-byte vectors by value; they are internal and
// inlined, so the warning about that calling convention does not apply (it
// is reported at the end of the file, so it stays off from here on).
#pragma GCC diagnostic ignored "-Wpsabi"
using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = int32_t __attribute__((vector_size(32)));
using Words8 = uint32_t __attribute__((vector_size(32)));

inline Floats8 load8(const float* p) {
  Floats8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline Floats8 clamp01(Floats8 v) {
  const Floats8 zero{}, one = zero + 1.0f;
  v = v < zero ? zero : v;
  return v > one ? one : v;
}
inline Floats8 channel8(Words8 pixels, int shift) {
  return __builtin_convertvector(__builtin_convertvector((pixels >> shift) & 0xffu, Ints8), Floats8) * (1.0f / 255.0f);
}

struct FinishLanes {
  const float* shade;
  const float* noise[3];
  const float* dither;
  float grain, gain;
  bool ditherOnly;
};

// The finish's shading, gain, grain and dither on straight (unpremultiplied) colour.
[[gnu::always_inline]]
inline void gradeLanes8(Floats8& r, Floats8& g, Floats8& b, const FinishLanes& l) {
  const Floats8 shade = load8(l.shade);
  r = r * shade, g = g * shade, b = b * shade;
  r = r * l.gain, g = g * l.gain, b = b * l.gain;
  const Floats8 yl = clamp01(r * 0.2126f + g * 0.7152f + b * 0.0722f);
  const Floats8 weight = l.grain * (0.22f + 3.12f * yl * (1 - yl));
  r = r + load8(l.noise[0]) * weight, g = g + load8(l.noise[1]) * weight, b = b + load8(l.noise[2]) * weight;
  const Floats8 d = load8(l.dither);
  r = r + d, g = g + d, b = b + d;
}

[[gnu::always_inline]]
inline void finishBytes8(uint8_t* pixels, const FinishLanes& l) {
  Words8 u;
  std::memcpy(&u, pixels, sizeof u);
  const Floats8 zero{}, one = zero + 1.0f;
  const Floats8 fb = channel8(u, 0), fg = channel8(u, 8), fr = channel8(u, 16), a = channel8(u, 24);
  const Floats8 inv = one / (a > zero ? a : one);
  Floats8 r = fr * inv, g = fg * inv, b = fb * inv;
  gradeLanes8(r, g, b, l);
  const Floats8 ac = clamp01(a);
  const Ints8 keep = (a < 0.001f) | (l.ditherOnly ? (a >= one) : Ints8{});
  r = keep ? fr : clamp01(r) * ac;
  g = keep ? fg : clamp01(g) * ac;
  b = keep ? fb : clamp01(b) * ac;
  Floats8 alpha = keep ? a : ac;
  alpha = alpha < zero ? zero : alpha;
  alpha = alpha > one ? one : alpha;
  auto level = [&](Floats8 c, bool colour) {
    if (colour) {
      c = c < zero ? zero : c;
      c = c > alpha ? alpha : c;
    }
    return __builtin_convertvector(__builtin_convertvector(c * 255.0f + 0.5f, Ints8), Words8) & 0xffu;
  };
  const Words8 out = level(b, true) | level(g, true) << 8 | level(r, true) << 16 | level(alpha, false) << 24;
  std::memcpy(pixels, &out, sizeof out);
}

// finishBytes8 for pixels known to be opaque: their alpha reads as exactly 1,
// so the division, the alpha's own steps and the clamps to it drop out and
// the bytes are those finishBytes8 writes (outside a dither-only finish,
// which leaves opaque pixels alone).
[[gnu::always_inline]]
inline void finishOpaqueBytes8(uint8_t* pixels, const FinishLanes& l) {
  Words8 u;
  std::memcpy(&u, pixels, sizeof u);
  Floats8 r = channel8(u, 16), g = channel8(u, 8), b = channel8(u, 0);
  gradeLanes8(r, g, b, l);
  auto level = [](Floats8 c) {
    return __builtin_convertvector(__builtin_convertvector(clamp01(c) * 255.0f + 0.5f, Ints8), Words8) & 0xffu;
  };
  const Words8 out = level(b) | level(g) << 8 | level(r) << 16 | 0xff000000u;
  std::memcpy(pixels, &out, sizeof out);
}

// A row's last pixels (fewer than eight), through the same lanes.
inline void finishBytesTail(uint8_t* pixels, int count, const FinishLanes& l) {
  uint8_t bytes[32] = {};
  float lanes[5][8] = {};
  const float* from[5] = {l.shade, l.noise[0], l.noise[1], l.noise[2], l.dither};
  for (int j = 0; j < 5; ++j) std::copy_n(from[j], count, lanes[j]);
  std::memcpy(bytes, pixels, static_cast<size_t>(count) * 4);
  FinishLanes padded = l;
  padded.shade = lanes[0];
  for (int ch = 0; ch < 3; ++ch) padded.noise[ch] = lanes[1 + ch];
  padded.dither = lanes[4];
  finishBytes8(bytes, padded);
  std::memcpy(pixels, bytes, static_cast<size_t>(count) * 4);
}

}  // namespace pellavo::cpu::lookrows
