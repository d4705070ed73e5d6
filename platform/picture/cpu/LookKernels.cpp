// The per-pixel kernels of colour looks on the CPU. The GL evaluator runs the
// same arithmetic in GLSL (platform/gpu/GlLookShaders.cpp); keep the two in
// step. Colour is straight sRGB inside the kernels in both working spaces.
//
// Parameters by kind: finish (grain, vignette, gain, seed, 1 / grain scale,
// grain offset x, y); highlights (threshold); light (halation, bloom, bloom
// tint r, g, b); skin (amount); vhs (seed, amount, line count).

#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pellavo::cpu {

namespace {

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
const PowerTables& powerTables() {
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

// Per-row scratch of the calling thread (bands run on pool threads).
struct RowScratch {
  std::vector<float> row, row1, row2, columns;
  std::vector<int> texels;
};
thread_local RowScratch scratch;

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

[[gnu::always_inline]]
inline void finishBytes8(uint8_t* pixels, const FinishLanes& l) {
  Words8 u;
  std::memcpy(&u, pixels, sizeof u);
  const Floats8 zero{}, one = zero + 1.0f;
  const Floats8 fb = channel8(u, 0), fg = channel8(u, 8), fr = channel8(u, 16), a = channel8(u, 24);
  const Floats8 inv = one / (a > zero ? a : one);
  Floats8 r = fr * inv, g = fg * inv, b = fb * inv;
  const Floats8 shade = load8(l.shade);
  r = r * shade, g = g * shade, b = b * shade;
  r = r * l.gain, g = g * l.gain, b = b * l.gain;
  const Floats8 yl = clamp01(r * 0.2126f + g * 0.7152f + b * 0.0722f);
  const Floats8 weight = l.grain * (0.22f + 3.12f * yl * (1 - yl));
  r = r + load8(l.noise[0]) * weight, g = g + load8(l.noise[1]) * weight, b = b + load8(l.noise[2]) * weight;
  const Floats8 d = load8(l.dither);
  r = r + d, g = g + d, b = b + d;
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

// finish: the vignette, the grain's tile columns and the dither's hash
// depend on x alone, so they are made once per band and reused on each row.
PELLAVO_SIMD_CLONES void finishRows(const RasterView& dst, const pictureop::LookKernel& k, bool linear) {
  const int width = dst.rect.width();
  const float w = k.frame.width(), h = k.frame.height();
  const float fx = static_cast<float>(k.frame.minX()), fy = static_cast<float>(k.frame.minY());
  const float grain = k.params[0], vignette = k.params[1], gain = k.params[2], seed = k.params[3];
  const float inverseScale = k.params[4], ox = k.params[5], oy = k.params[6];
  // A finish with nothing but its dither leaves opaque byte pixels as they
  // are (the dither stays within half a level), so it need not run there.
  const bool ditherOnly = dst.format == RasterFormat::bgra8 && !(grain > 0) && !(vignette > 0) && gain == 1;
  const uint8_t* tile = k.grain.get();
  RowScratch& m = scratch;
  m.row.resize(static_cast<size_t>(width) * 4);
  m.columns.resize(static_cast<size_t>(width) * 9 + 256 * 3);
  m.texels.resize(static_cast<size_t>(width) * 2);
  float* dx2 = m.columns.data();
  float* hashX = dx2 + width;
  float* tus = hashX + width;
  float* dither = tus + width;  // this row's
  float* shade = dither + width;  // this row's vignette factor
  float* noise = shade + width;   // this row's grain, red, green and blue planes
  float* untus = noise + 3 * static_cast<size_t>(width);  // 1 − tus
  // The tile between this row's two tile rows, a plane of 256 per channel.
  float* tileRow = untus + width;
  int* iu0 = m.texels.data();
  int* iu1 = iu0 + width;
  for (int i = 0; i < width; ++i) {
    const float qx = static_cast<float>(dst.rect.x0 + i) + 0.5f - fx;
    const float dx = (qx / w - 0.5f) * 2;
    dx2[i] = dx * dx;
    hashX[i] = (floorOf(qx) + seed) * 12.9898f;
    const float u = (qx + fx - ox) * inverseScale - 0.5f;
    const float fu = floorOf(u);
    tus[i] = u - fu;
    untus[i] = 1 - tus[i];
    iu0[i] = wrapTexel(fu);
    iu1[i] = wrapTexel(fu + 1);
  }
  float* row = m.row.data();
  for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
    if (ditherOnly) {
      const uint8_t* bytes = dst.rowAt(y);
      // Whole pixels at a time, so that the test becomes vector code.
      uint32_t alphas = 0xffffffffu;
      for (int i = 0; i < width; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, bytes + 4 * i, sizeof pixel);
        alphas &= pixel;
      }
      if (alphas >> 24 == 255) continue;
    }
    const bool bytes = !linear && dst.format == RasterFormat::bgra8;
    if (!bytes) loadRow(dst, y, row);
    const float qy = static_cast<float>(y) + 0.5f - fy;
    const float dy = (qy / h - 0.5f) * 2 * 0.92f;
    const float dy2 = dy * dy;
    const float hashY = (floorOf(qy) + seed) * 78.233f;
    // Loops without branches, so that they become vector code. The arrays
    // are parts of one scratch block that never overlap; without saying so
    // the compiler checks for overlap and its check sends every row down
    // the scalar copy.
PELLAVO_NO_OVERLAP
    for (int i = 0; i < width; ++i) dither[i] = (lkHashOf(hashX[i], hashY) - 0.5f) * (1 / 255.0f);
    if (vignette > 0) {
PELLAVO_NO_OVERLAP
      for (int i = 0; i < width; ++i) shade[i] = 1 - vignette * smoothstep(0.5f, 1.5f, std::sqrt(dx2[i] + dy2));
    }
    const float v = (qy + fy - oy) * inverseScale - 0.5f;
    const float fv = floorOf(v);
    const float tv = v - fv;
    // The tile's first row is its top.
    if (grain > 0 && tile) {
      const uint8_t* t0 = tile + 4 * 256 * (255 - wrapTexel(fv));
      const uint8_t* t1 = tile + 4 * 256 * (255 - wrapTexel(fv + 1));
      // Mixed across rows first (once per tile column), then along the row;
      // a channel at a time, so that both loops become vector code.
      const float untv = 1 - tv;
      for (int ch = 0; ch < 3; ++ch) {
        float* plane = tileRow + 256 * ch;
PELLAVO_NO_OVERLAP
        for (int j = 0; j < 256; ++j) {
          plane[j] = grainTexel(t0[4 * j + ch]) * untv + grainTexel(t1[4 * j + ch]) * tv;
        }
        float* out = noise + static_cast<size_t>(ch) * width;
PELLAVO_NO_OVERLAP
        for (int i = 0; i < width; ++i) {
          const float g = plane[iu0[i]] * untus[i] + plane[iu1[i]] * tus[i];
          out[i] = (g - 0.5f) * (1 / 0.16f);
        }
      }
    }
    // Without a vignette the shade is 1, without grain the noise is 0:
    // both leave the colour as it is.
    if (!linear) {
      if (!(vignette > 0)) std::fill(shade, shade + width, 1.0f);
      if (!(grain > 0 && tile)) std::fill(noise, noise + 3 * static_cast<size_t>(width), 0.0f);
    }
    if (bytes) {
      FinishLanes l{shade, {noise, noise + width, noise + 2 * static_cast<size_t>(width)}, dither, grain, gain,
                    ditherOnly};
      uint8_t* pixels = dst.rowAt(y);
      int i = 0;
      for (; i + 8 <= width; i += 8) {
        finishBytes8(pixels + 4 * i, l);
        l.shade += 8, l.dither += 8;
        for (auto& n : l.noise) n += 8;
      }
      if (i < width) finishBytesTail(pixels + 4 * i, width - i, l);
      continue;
    }
    if (!linear) {
      // Byte rows: every pixel takes the same steps and the skipped ones are
      // put back at the end, so that the loop becomes vector code.
      for (int i = 0; i < width; ++i) {
        float* p = row + 4 * i;
        const float a = p[3];
        const float inv = 1.0f / (a > 0 ? a : 1.0f);
        float r = p[0] * inv, g = p[1] * inv, b = p[2] * inv;
        r = r * shade[i], g = g * shade[i], b = b * shade[i];
        r = r * gain, g = g * gain, b = b * gain;
        const float yl = clamp01(r * 0.2126f + g * 0.7152f + b * 0.0722f);
        const float weight = grain * (0.22f + 3.12f * yl * (1 - yl));
        r = r + noise[i] * weight, g = g + noise[width + i] * weight, b = b + noise[2 * width + i] * weight;
        r = r + dither[i], g = g + dither[i], b = b + dither[i];
        const float ac = clamp01(a);
        const bool keep = (a < 0.001f) | (ditherOnly & (a >= 1));
        p[0] = keep ? p[0] : clamp01(r) * ac;
        p[1] = keep ? p[1] : clamp01(g) * ac;
        p[2] = keep ? p[2] : clamp01(b) * ac;
        p[3] = keep ? p[3] : ac;
      }
      storeRow(dst, y, row);
      continue;
    }
    for (int i = 0; i < width; ++i) {
      float* p = row + 4 * i;
      if (ditherOnly && p[3] >= 1) continue;
      const Pixel s = load(p, linear);
      if (s.a < 0.001f) continue;
      V3 c = s.c;
      if (vignette > 0) c = c * shade[i];
      c = c * gain;
      if (grain > 0 && tile) {
        const V3 n{noise[i], noise[width + i], noise[2 * width + i]};
        const float yl = clamp01(luma(c));
        c = c + n * (grain * (0.22f + 3.12f * yl * (1 - yl)));
      }
      c = c + V3{dither[i], dither[i], dither[i]};
      store(p, c, s.a, linear);
    }
    storeRow(dst, y, row);
  }
}

// Written raw (not as colour): divided by the largest boost, 2.6, so that
// byte pictures keep near-clipping light, and as its square root, so that
// their 256 levels are not all spent on the bright end; lookLight undoes both.
[[gnu::always_inline]]
inline void highlightsPixel(float* p, float threshold, bool linear, const PowerTables& t) {
  const Pixel s = load(p, linear);
  const V3 c = s.a > 0.001f ? s.c : V3{};
  float k = smoothstep(threshold, 1, std::max({c.x, c.y, c.z}));
  const float cb = dot(c, {-0.169f, -0.331f, 0.5f});
  const float cr = dot(c, {0.5f, -0.419f, -0.081f});
  const float skin = smoothstep(0.012f, 0.04f, cr) * (1 - smoothstep(0.17f, 0.22f, cr)) *
                     smoothstep(-0.22f, -0.17f, cb) * (1 - smoothstep(-0.03f, 0.0f, cb));
  k = k * (1 - 0.88f * skin);
  const float boost = k * k * (1 + 1.6f * k) * s.a / 2.6f;
  if (!(boost > 0)) {
    p[0] = p[1] = p[2] = 0;
    p[3] = 1;
    return;
  }
  const V3 out = (s.a > 0.001f ? linOf(s, !linear, t) : lin(c)) * boost;
  p[0] = std::sqrt(clamp01(out.x));
  p[1] = std::sqrt(clamp01(out.y));
  p[2] = std::sqrt(clamp01(out.z));
  p[3] = 1;
}

// highlightsPixel over a row of sRGB floats, in two loops: the weights
// (divisions and all) in one without branches, so that it becomes vector
// code, then the powers and roots. Each value is made as highlightsPixel
// makes it.
[[gnu::always_inline]]
inline void highlightsSrgbRow(float* row, int width, float threshold, float* boosts, const PowerTables& t) {
PELLAVO_NO_OVERLAP
  for (int i = 0; i < width; ++i) {
    const float* p = row + 4 * i;
    const float a = p[3];
    const float inv = 1.0f / (a > 0 ? a : 1.0f);
    const bool seen = a > 0.001f;
    const float r = p[0] * inv, g = p[1] * inv, b = p[2] * inv;
    const V3 c{seen ? r : 0.0f, seen ? g : 0.0f, seen ? b : 0.0f};
    // The largest as std::max of a list finds it.
    float largest = c.x;
    largest = largest < c.y ? c.y : largest;
    largest = largest < c.z ? c.z : largest;
    float k = smoothstep(threshold, 1, largest);
    const float cb = dot(c, {-0.169f, -0.331f, 0.5f});
    const float cr = dot(c, {0.5f, -0.419f, -0.081f});
    const float skin = smoothstep(0.012f, 0.04f, cr) * (1 - smoothstep(0.17f, 0.22f, cr)) *
                       smoothstep(-0.22f, -0.17f, cb) * (1 - smoothstep(-0.03f, 0.0f, cb));
    k = k * (1 - 0.88f * skin);
    // Pixels at or below the seen alpha have no colour, so no boost: k is 0.
    boosts[i] = k * k * (1 + 1.6f * k) * a / 2.6f;
  }
  for (int i = 0; i < width; ++i) {
    float* p = row + 4 * i;
    const float boost = boosts[i];
    // Unseen pixels' colour counts as black, whose power is 0.
    if (!(boost > 0) || !(p[3] > 0.001f)) {
      p[0] = p[1] = p[2] = 0;
      p[3] = 1;
      continue;
    }
    const Pixel s = load(p, false);
    const V3 out = linOf(s, true, t) * boost;
    p[0] = std::sqrt(clamp01(out.x));
    p[1] = std::sqrt(clamp01(out.y));
    p[2] = std::sqrt(clamp01(out.z));
    p[3] = 1;
  }
}

[[gnu::always_inline]]
inline void lightPixel(float* p, const float* hal, const float* bloom, const pictureop::LookKernel& k, bool linear,
                       const PowerTables& t) {
  const Pixel s = load(p, linear);
  if (s.a < 0.001f) return;
  const bool bytes = !linear;
  V3 l = linOf(s, bytes, t);
  const V3 h{hal[0] * hal[0] * 2.6f, hal[1] * hal[1] * 2.6f, hal[2] * hal[2] * 2.6f};
  l = l + V3{1.0f, 0.26f, 0.08f} * (luma(h) * k.params[0] * 1.25f);
  const V3 b{bloom[0] * bloom[0] * 2.6f, bloom[1] * bloom[1] * 2.6f, bloom[2] * bloom[2] * 2.6f};
  l = l + b * V3{k.params[2], k.params[3], k.params[4]} * (k.params[1] * 0.8f);
  l = {std::min(l.x, 1.0f), std::min(l.y, 1.0f), std::min(l.z, 1.0f)};
  if (bytes && s.a == 1.0f && l.x >= 0 && l.y >= 0 && l.z >= 0) {
    // Opaque byte pixels end as bytes: the byte gam() rounds to, found
    // among the thresholds instead of through pow.
    p[0] = t.gammaByte(l.x);
    p[1] = t.gammaByte(l.y);
    p[2] = t.gammaByte(l.z);
    p[3] = 1;
    return;
  }
  store(p, gam(l), s.a, linear);
}

[[gnu::always_inline]]
inline void skinPixel(float* p, const float* blurred, float amount, bool linear) {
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

// skinPixel over eight pixels of a row in the sRGB working space, lane by
// lane the same steps in the same order (so the same results), as vectors:
// the scalar form's early outs and choices become selects.
struct V8 {
  Floats8 x, y, z;
};
inline V8 operator-(V8 a, V8 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V8 operator+(V8 a, V8 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V8 operator*(V8 a, Floats8 k) { return {a.x * k, a.y * k, a.z * k}; }
inline V8 operator*(V8 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline Floats8 dot8(V8 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Floats8 smoothstep8(float e0, float e1, Floats8 x) {
  const Floats8 t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
inline Floats8 select8(Ints8 m, Floats8 a, Floats8 b) { return m ? a : b; }

[[gnu::always_inline]]
inline void skinPixels8(float* p, const float* blurred, float amount) {
  float lanes[8][8];
  for (int i = 0; i < 8; ++i)
    for (int ch = 0; ch < 4; ++ch) {
      lanes[ch][i] = p[4 * i + ch];
      lanes[4 + ch][i] = blurred[4 * i + ch];
    }
  const Floats8 zero{};
  const Floats8 a = load8(lanes[3]), ba = load8(lanes[7]);
  const Floats8 inv = 1.0f / a, binv = 1.0f / ba;
  const Ints8 has = a > zero, bhas = ba > zero;
  V8 c{select8(has, load8(lanes[0]) * inv, zero), select8(has, load8(lanes[1]) * inv, zero),
       select8(has, load8(lanes[2]) * inv, zero)};
  const V8 bc{select8(bhas, load8(lanes[4]) * binv, zero), select8(bhas, load8(lanes[5]) * binv, zero),
              select8(bhas, load8(lanes[6]) * binv, zero)};
  const Ints8 bseen = ba > 0.001f;
  const V8 b{select8(bseen, bc.x, c.x), select8(bseen, bc.y, c.y), select8(bseen, bc.z, c.z)};
  const Floats8 y = dot8(c, {0.2126f, 0.7152f, 0.0722f});
  const Floats8 cb = dot8(c, {-0.169f, -0.331f, 0.5f});
  const Floats8 cr = dot8(c, {0.5f, -0.419f, -0.081f});
  const Floats8 skin = smoothstep8(0.015f, 0.045f, cr) * (1.0f - smoothstep8(0.17f, 0.22f, cr)) *
                       smoothstep8(-0.22f, -0.17f, cb) * (1.0f - smoothstep8(-0.035f, 0.0f, cb)) *
                       smoothstep8(0.12f, 0.28f, y);
  const V8 detail = c - b;
  const Floats8 dl = dot8(detail, {0.2126f, 0.7152f, 0.0722f});
  const Floats8 keep = smoothstep8(0.014f, 0.042f, dl < zero ? -dl : dl);
  const V8 fine = detail * (1.0f - keep);
  const V8 tint = detail - V8{dl, dl, dl};
  c = c - (fine * 0.85f + tint * (0.35f * keep)) * (skin * amount);
  const Floats8 sa = clamp01(a);
  const Ints8 shown = ~(a < 0.001f);
  const Floats8 out[4] = {select8(shown, clamp01(c.x) * sa, load8(lanes[0])),
                          select8(shown, clamp01(c.y) * sa, load8(lanes[1])),
                          select8(shown, clamp01(c.z) * sa, load8(lanes[2])), select8(shown, sa, a)};
  for (int ch = 0; ch < 4; ++ch) {
    float v[8];
    std::memcpy(v, &out[ch], sizeof v);
    for (int i = 0; i < 8; ++i) p[4 * i + ch] = v[i];
  }
}

// The light kernel over opaque byte pixels, eight at a time: lanes take
// lightPixel's steps in its order, and the powers come from the same tables.
// False (nothing written) when a pixel is not opaque. Only for tables whose
// searches end in one step.
[[gnu::always_inline]]
inline bool lightBytes8(uint8_t* pixels, const uint8_t* base, const uint8_t* halo, const uint8_t* bloom,
                        const pictureop::LookKernel& k, const PowerTables& t) {
  Words8 u;
  std::memcpy(&u, base, sizeof u);
  uint32_t all = 255;
  for (int i = 0; i < 8; ++i) all &= base[4 * i + 3];
  if (all != 255) return false;
  const Floats8 zero{}, one = zero + 1.0f;
  Floats8 l[3];
  // A byte's row value times 255 rounds back to the byte, so the byte
  // itself picks its power. Table reads go through memory, lane by lane:
  // moving single lanes in and out of vectors costs more than the reads.
  {
    float powers[3][8];
    for (int i = 0; i < 8; ++i) {
      for (int ch = 0; ch < 3; ++ch) powers[ch][i] = t.linear[base[4 * i + 2 - ch]];
    }
    for (int ch = 0; ch < 3; ++ch) l[ch] = load8(powers[ch]);
  }
  // Inputs that are absent read as transparent black.
  auto boosted = [&](const uint8_t* bytes, Floats8 out[3]) {
    Words8 v{};
    if (bytes) std::memcpy(&v, bytes, sizeof v);
    for (int ch = 0; ch < 3; ++ch) {
      const Floats8 c = channel8(v, 16 - 8 * ch);
      out[ch] = c * c * 2.6f;
    }
  };
  Floats8 h[3], b[3];
  boosted(halo, h);
  boosted(bloom, b);
  const Floats8 glow = (h[0] * 0.2126f + h[1] * 0.7152f + h[2] * 0.0722f) * k.params[0] * 1.25f;
  const float tint[3] = {1.0f, 0.26f, 0.08f};
  const float bloomAmount = k.params[1] * 0.8f;
  for (int ch = 0; ch < 3; ++ch) {
    l[ch] = l[ch] + tint[ch] * glow;
    l[ch] = l[ch] + b[ch] * k.params[2 + ch] * bloomAmount;
    l[ch] = one < l[ch] ? one : l[ch];
  }
  // The search's buckets as vectors (negative values and NaN, which the
  // search does not take, read bucket 0 and go the other way below).
  Ints8 bucket[3];
  Ints8 negative{};
  for (int ch = 0; ch < 3; ++ch) {
    Words8 bits;
    std::memcpy(&bits, &l[ch], sizeof bits);
    const Ints8 off = ~(l[ch] >= zero);  // NaN too
    negative |= off;
    bucket[ch] = ((bits < PowerTables::kLowBits) | off)
                     ? Ints8{}
                     : __builtin_convertvector((bits - PowerTables::kLowBits) >> PowerTables::kBucketShift, Ints8);
  }
  // Stored as storeRow stores what lightPixel leaves in the row: the byte
  // a row value of byteValue[b] becomes is b. Only the two table reads of
  // each search are made lane by lane; its step and the packing are vectors.
  int32_t negatives[8];
  std::memcpy(negatives, &negative, sizeof negatives);
  int32_t anyOff = 0;
  for (int32_t v : negatives) anyOff |= v;
  const bool anyNegative = anyOff != 0;
  if (!anyNegative) {
    Words8 out = u & 0xff000000u;
    for (int ch = 0; ch < 3; ++ch) {
      int32_t buckets[8], levels[8];
      float aboves[8];
      std::memcpy(buckets, &bucket[ch], sizeof buckets);
      for (int i = 0; i < 8; ++i) {
        levels[i] = t.start[buckets[i]];
        aboves[i] = t.threshold[levels[i] + 1];
      }
      Ints8 level;
      Floats8 above;
      std::memcpy(&level, levels, sizeof level);
      std::memcpy(&above, aboves, sizeof above);
      level -= above <= l[ch];  // true is −1
      out |= __builtin_convertvector(level, Words8) << (16 - 8 * ch);
    }
    std::memcpy(pixels, &out, sizeof out);
    return true;
  }
  for (int i = 0; i < 8; ++i) {
    uint8_t* p = pixels + 4 * i;
    if (!negative[i]) {
      p[0] = static_cast<uint8_t>(t.gammaLevelInOneStep(bucket[2][i], l[2][i]));
      p[1] = static_cast<uint8_t>(t.gammaLevelInOneStep(bucket[1][i], l[1][i]));
      p[2] = static_cast<uint8_t>(t.gammaLevelInOneStep(bucket[0][i], l[0][i]));
      continue;
    }
    const V3 out = clamp01(gam(V3{l[0][i], l[1][i], l[2][i]}));
    p[3] = 255;
    p[0] = static_cast<uint8_t>(static_cast<int>(out.z * 255.0f + 0.5f));
    p[1] = static_cast<uint8_t>(static_cast<int>(out.y * 255.0f + 0.5f));
    p[2] = static_cast<uint8_t>(static_cast<int>(out.x * 255.0f + 0.5f));
  }
  return true;
}

// One row of the light kernel over byte rows: opaque runs of eight through
// the lanes, the rest through lightPixel on floats.
// `first` (or dst itself) holds the base picture.
PELLAVO_SIMD_CLONES void lightByteRow(const RasterView& dst, const RasterView& first, const RasterView* second,
                                      const RasterView* third, int y, const pictureop::LookKernel& k,
                                      const PowerTables& t) {
  const int width = dst.rect.width();
  uint8_t* pixels = dst.rowAt(y);
  const uint8_t* base = first.sub({dst.rect.x0, y, dst.rect.x1, y + 1}).rowAt(y);
  const uint8_t* halo = second ? second->rowAt(y) : nullptr;
  const uint8_t* bloom = third ? third->rowAt(y) : nullptr;
  float rows[3][8 * 4];
  for (int i = 0; i < width; i += 8) {
    const int n = std::min(8, width - i);
    if (n == 8 && t.oneStep &&
        lightBytes8(pixels + 4 * i, base + 4 * i, halo ? halo + 4 * i : nullptr, bloom ? bloom + 4 * i : nullptr, k,
                    t)) {
      continue;
    }
    const IRect part{dst.rect.x0 + i, y, dst.rect.x0 + i + n, y + 1};
    loadRow(first.sub(part), y, rows[0]);
    std::fill(rows[1], rows[1] + 8 * 4, 0.0f);
    std::fill(rows[2], rows[2] + 8 * 4, 0.0f);
    if (second) loadRow(second->sub(part), y, rows[1]);
    if (third) loadRow(third->sub(part), y, rows[2]);
    for (int j = 0; j < n; ++j) lightPixel(rows[0] + 4 * j, rows[1] + 4 * j, rows[2] + 4 * j, k, false, t);
    storeRow(dst.sub(part), y, rows[0]);
  }
}

// Values of one row of the tape kernel that depend on y alone.
struct TapeRow {
  float scan = 0;    // the scan lines' factor
  float band = 0;    // the head-switching band's weight
  float cellY = 0;   // floor(line × 2)
};

[[gnu::always_inline]]
inline void vhsPixel(float* p, const float* lu, const float* ch, float cell300, float cell60, const TapeRow& r,
                     const pictureop::LookKernel& k, bool linear) {
  const Pixel src = load(p, linear);
  if (src.a < 0.001f) return;
  const float seed = k.params[0], amount = k.params[1];
  const V3 o = src.c;
  const Pixel pa = load(lu, linear), pb = load(ch, linear);
  const V3 a = pa.a > 0.001f ? pa.c : o;
  const V3 b = pb.a > 0.001f ? pb.c : o;
  const float y = luma(a);
  V3 v = V3{y, y, y} + (b - V3{luma(b), luma(b), luma(b)}) * 1.12f;
  v = v * r.scan;
  const float noise = (lkHash(cell300 + seed, r.cellY + seed) - 0.5f) * 0.05f * (1 - 0.5f * y);
  v = v + V3{noise, noise, noise};
  const float streak = lkHash(cell60 + seed * 3, r.cellY);
  v = v + (V3{streak, streak, streak} - v) * (r.band * 0.55f);
  store(p, o + (v - o) * amount, src.a, linear);
}

// The kernels other than finish, one row at a time. Their pixel functions
// are forced inline, so that each clone of this loop has its own copy of them.
PELLAVO_SIMD_CLONES void otherRows(const RasterView& dst, const RasterView* first, const RasterView* second,
                                   const RasterView* third, const pictureop::LookKernel& k, bool linear) {
  const int width = dst.rect.width();
  RowScratch& m = scratch;
  m.row.resize(static_cast<size_t>(width) * 4);
  // Inputs that are absent read as transparent black.
  m.row1.assign(static_cast<size_t>(width) * 4, 0.0f);
  m.row2.assign(static_cast<size_t>(width) * 4, 0.0f);
  float* row = m.row.data();
  float* row1 = m.row1.data();
  float* row2 = m.row2.data();
  const float fx = static_cast<float>(k.frame.minX()), fy = static_cast<float>(k.frame.minY());
  const float w = k.frame.width(), h = k.frame.height();
  const PowerTables& t = powerTables();
  float* cell300 = nullptr;
  float* cell60 = nullptr;
  if (k.kind == Kind::vhs) {
    m.columns.resize(static_cast<size_t>(width) * 2);
    cell300 = m.columns.data();
    cell60 = cell300 + width;
    for (int i = 0; i < width; ++i) {
      const float qx = static_cast<float>(dst.rect.x0 + i) + 0.5f - fx;
      cell300[i] = floorOf(qx / (w / 300));
      cell60[i] = floorOf(qx / (w / 60));
    }
  }
  const auto isBytes = [](const RasterView* v) { return !v || v->format == RasterFormat::bgra8; };
  const bool lightBytes = k.kind == Kind::light && !linear && isBytes(&dst) && isBytes(second) && isBytes(third);
  for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
    if (lightBytes) {
      lightByteRow(dst, first ? *first : dst, second, third, y, k, t);
      continue;
    }
    loadRow(dst, y, row);
    if (second) loadRow(*second, y, row1);
    if (third) loadRow(*third, y, row2);
    switch (k.kind) {
      case Kind::finish: break;
      case Kind::highlights:
        if (!linear) {
          highlightsSrgbRow(row, width, k.params[0], row1, t);
          break;
        }
        for (int i = 0; i < width; ++i) highlightsPixel(row + 4 * i, k.params[0], linear, t);
        break;
      case Kind::light:
        for (int i = 0; i < width; ++i) lightPixel(row + 4 * i, row1 + 4 * i, row2 + 4 * i, k, linear, t);
        break;
      case Kind::skin: {
        int i = 0;
        if (!linear)
          for (; i + 8 <= width; i += 8) skinPixels8(row + 4 * i, row1 + 4 * i, k.params[0]);
        for (; i < width; ++i) skinPixel(row + 4 * i, row1 + 4 * i, k.params[0], linear);
        break;
      }
      case Kind::vhs: {
        const float qy = static_cast<float>(y) + 0.5f - fy;
        const float line = qy / h * k.params[2];
        TapeRow r;
        r.scan = 0.955f + 0.045f * std::cos(line * 6.2831853f);
        r.band = 1 - smoothstep(0, 0.022f, qy / h);
        r.cellY = floorOf(line * 2);
        for (int i = 0; i < width; ++i) vhsPixel(row + 4 * i, row1 + 4 * i, row2 + 4 * i, cell300[i], cell60[i], r, k, linear);
        break;
      }
    }
    storeRow(dst, y, row);
  }
}

}  // namespace

void lookKernelRows(const RasterView& dst, const RasterView* second, const RasterView* third,
                    const pictureop::LookKernel& k, bool linear, const RasterView* first) {
  const auto isBytes = [](const RasterView* v) { return !v || v->format == RasterFormat::bgra8; };
  // Only the light kernel over byte rows reads its first input in place;
  // the others take it copied into dst.
  if (first && !(k.kind == Kind::light && !linear && isBytes(&dst) && isBytes(first) && isBytes(second) &&
                 isBytes(third))) {
    copyView(*first, dst);
    first = nullptr;
  }
  if (k.kind == Kind::finish) {
    finishRows(dst, k, linear);
  } else {
    otherRows(dst, first, second, third, k, linear);
  }
}

float lookKernelHash(float x, float y) { return lkHash(x, y); }

}  // namespace pellavo::cpu
