// The per-pixel kernels of colour looks on the CPU. The GL evaluator runs the
// same arithmetic in GLSL (platform/gpu/GlLookShaders.cpp); keep the two in
// step. Colour is straight sRGB inside the kernels in both working spaces.
//
// Parameters by kind: finish (grain, vignette, gain, seed, 1 / grain scale,
// grain offset x, y); highlights (threshold); light (halation, bloom, bloom
// tint r, g, b); skin (amount); vhs (seed, amount, line count).

#include "platform/picture/cpu/EightLanes.h"
#include "platform/picture/cpu/LookKernelMath.h"
#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pellavo::cpu {

namespace {

using namespace lookrows;

// Per-row scratch of the calling thread (bands run on pool threads).
// Process-wide: a thread's own scratch rows, so a kernel allocates nothing per frame.
thread_local RowScratch scratch;

constexpr int kGrainPlane = 256 + 8;

#if defined(__x86_64__)
#define PELLAVO_AVX2_GRAIN 1
// Where a grain texel covers a pixel or more, eight neighbouring columns
// read at most eight neighbouring texels, so a block's texels are one load
// and a shuffle. Fetched one by one, or with AVX2's gathers (no faster here),
// they took half the finish's time. Other blocks gather. Same operations in
// the same order, lane for lane, as the scalar loop: the noise is the same to
// the bit.
struct GrainBlocks {
  const int* iu0;
  const int* iu1;
  const int* lane0;  // per column: its texel less its block's first
  const int* lane1;
  const int* first0;  // per block of eight columns, or −1 where they spread wider
  const int* first1;
};

__attribute__((target("avx2"))) int grainAlongAvx2(const float* plane, const GrainBlocks& g, const float* untus,
                                                   const float* tus, int width, float* out) {
  const __m256 half = _mm256_set1_ps(0.5f), spread = _mm256_set1_ps(1 / 0.16f);
  int i = 0;
  for (int block = 0; i + 8 <= width; i += 8, ++block) {
    __m256 a, b;
    if (g.first0[block] >= 0 && g.first1[block] >= 0) {
      const __m256i lanes0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.lane0 + i));
      a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(plane + g.first0[block]), lanes0);
      const __m256i lanes1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.lane1 + i));
      b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(plane + g.first1[block]), lanes1);
    } else {
      a = _mm256_i32gather_ps(plane, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.iu0 + i)), 4);
      b = _mm256_i32gather_ps(plane, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.iu1 + i)), 4);
    }
    const __m256 mixed =
        _mm256_add_ps(_mm256_mul_ps(a, _mm256_loadu_ps(untus + i)), _mm256_mul_ps(b, _mm256_loadu_ps(tus + i)));
    _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_sub_ps(mixed, half), spread));
  }
  return i;
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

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
  m.columns.resize(static_cast<size_t>(width) * 9 + kGrainPlane * 3);
  m.texels.resize(static_cast<size_t>(width) * 5);
  float* dx2 = m.columns.data();
  float* hashX = dx2 + width;
  float* tus = hashX + width;
  float* dither = tus + width;  // this row's
  float* shade = dither + width;  // this row's vignette factor
  float* noise = shade + width;   // this row's grain, red, green and blue planes
  float* untus = noise + 3 * static_cast<size_t>(width);  // 1 − tus
  // The tile between this row's two tile rows, a plane of 256 per channel
  // (and its first texels again, for the blocks that read round the wrap).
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
#if defined(PELLAVO_AVX2_GRAIN)
  int* lane0 = iu1 + width;
  int* lane1 = lane0 + width;
  int* first0 = lane1 + width;
  int* first1 = first0 + width / 8;
  groupByEight(iu0, width, 256, lane0, first0);
  groupByEight(iu1, width, 256, lane1, first1);
  const GrainBlocks blocks{iu0, iu1, lane0, lane1, first0, first1};
#endif
  float* row = m.row.data();
  for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
    const bool bytes = !linear && dst.format == RasterFormat::bgra8;
    bool opaque = false;
    if (dst.format == RasterFormat::bgra8) {
      const uint8_t* pixels = dst.rowAt(y);
      // Whole pixels at a time, so that the test becomes vector code.
      uint32_t alphas = 0xffffffffu;
      for (int i = 0; i < width; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, pixels + 4 * i, sizeof pixel);
        alphas &= pixel;
      }
      opaque = alphas >> 24 == 255;
      if (ditherOnly && opaque) continue;
      opaque = opaque && bytes;
    }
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
        float* plane = tileRow + kGrainPlane * ch;
PELLAVO_NO_OVERLAP
        for (int j = 0; j < 256; ++j) {
          plane[j] = grainTexel(t0[4 * j + ch]) * untv + grainTexel(t1[4 * j + ch]) * tv;
        }
        std::copy_n(plane, kGrainPlane - 256, plane + 256);
        float* out = noise + static_cast<size_t>(ch) * width;
        int from = 0;
#if defined(PELLAVO_AVX2_GRAIN)
        if (hasAvx2) from = grainAlongAvx2(plane, blocks, untus, tus, width, out);
#endif
PELLAVO_NO_OVERLAP
        for (int i = from; i < width; ++i) {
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
      if (opaque) {
        for (; i + 8 <= width; i += 8) {
          finishOpaqueBytes8(pixels + 4 * i, l);
          l.shade += 8, l.dither += 8;
          for (auto& n : l.noise) n += 8;
        }
      }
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
