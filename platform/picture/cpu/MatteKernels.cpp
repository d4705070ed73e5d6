// The per-pixel steps of person mattes on the CPU. Values are the raw
// working values of every input (premultiplied sRGB in the sRGB space; in the
// linear space each channel is brought to sRGB first and back at the end), so
// the arithmetic is the same in both spaces.

#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The plate corrected for an exposure shift of the camera: p · gain.
[[gnu::always_inline]] inline V3 plateGain(V3 avgF, V3 avgP) { return clampv(divv(avgF, maxv(avgP, 0.001f)), 0.6f, 1.6f); }

// 0: the pixel looks like the plate; 1: clearly different.
[[gnu::always_inline]] inline float plateDiff(V3 f, V3 p, V3 gain, float n) {
  const V3 pc = p * gain;
  const float lf = luma(f), lp = luma(pc);
  const V3 dcv = (f - V3{lf, lf, lf}) - (pc - V3{lp, lp, lp});
  const float dc = std::sqrt(dot(dcv, dcv));
  const float ratio = lf / std::max(lp, 0.001f);
  const float shadow = ratio > 0.3f && ratio < 0.97f && dc < 0.045f ? 1.0f : 0.0f;
  const float d = std::max(std::fabs(lf - lp) * (1 - shadow), 1.6f * dc);
  return smoothstep(2.5f * n + 0.015f, 5 * n + 0.05f, d);
}

// The inputs of the two averages the plate kinds take, or -1.
constexpr int averagesOf(Kind k) { return k == Kind::plateGate ? 5 : (k == Kind::plateStat ? 3 : -1); }

// `gain`: plateGain of the averages, for the plate kinds.
template <Kind K>
[[gnu::always_inline]] inline Px kernel(const pictureop::MatteKernel& k, const Px* in, int x, int y, V3 gain) {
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
      const float n = k.params[0];
      const V3 B = p * gain;
      const float g = plateDiff(f, p, gain, n);
      const float s = in[3].c.y;
      const float core = smoothstep(0.85f, 0.98f, s);
      float alpha = in[2].c.y;
      // Worked out everywhere and chosen after, so that the loop has no branch.
      const bool person = in[4].a > 0.001f;
      const V3 F = in[4].c * (1 / std::max(in[4].a, 0.001f));
      const V3 d = F - B;
      const float dd = dot(d, d);
      const float ap = person ? clampf(dot(f - B, d) / std::max(dd, 0.0001f), 0, 1) : alpha;
      const float conf = person ? smoothstep(0.02f + 40 * n * n, 0.09f + 80 * n * n, dd) : 0.0f;
      const float gateW = (1 - conf) * (1 - smoothstep(0.3f, 0.6f, s));
      alpha = alpha * mix(1, g, gateW);
      alpha = mix(alpha, ap, (1 - core) * conf * 0.9f);
      return {{alpha, alpha, alpha}, 1};
    }
    case Kind::plateStat: {
      const float g = plateDiff(in[0].c, in[1].c, gain, k.params[0]);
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

// The inputs each kind takes.
constexpr int inputsOf(Kind k) {
  switch (k) {
    case Kind::wNormalize:
    case Kind::filmGrain: return 1;
    case Kind::fWeigh:
    case Kind::bWeigh:
    case Kind::absLuma: return 2;
    case Kind::lightWrap:
    case Kind::lightMatch: return 3;
    case Kind::fbSolve: return 4;
    case Kind::plateStat: return 5;
    case Kind::plateGate: return 7;
  }
  return 0;
}

// sRGB rows are worked in runs of kRun pixels held plane by plane (red,
// green, blue, alpha of each input), so that each kind's loop over a run
// becomes vector code; the arithmetic is the per-pixel kernel's own.
constexpr int kRun = 64;
struct Run {
  float in[7][4][kRun];
  float out[4][kRun];
  // The plate kinds' exposure gain per pixel; worked out once per call when
  // both averages are the same everywhere (as clamped averages are), which
  // spares three divisions a pixel and gives the same bits.
  float gain[3][kRun];
  bool sameGain = false;
  bool gainMade = false;
};

template <Kind K>
[[gnu::always_inline]] inline void kernelRun(const pictureop::MatteKernel& k, Run& run, int x0, int y) {
  constexpr int n = inputsOf(K);
  constexpr int avg = averagesOf(K);
  if constexpr (avg >= 0) {
    const int count = run.sameGain ? (run.gainMade ? 0 : 1) : kRun;
    for (int j = 0; j < count; ++j) {
      const V3 g = plateGain({run.in[avg][0][j], run.in[avg][1][j], run.in[avg][2][j]},
                             {run.in[avg + 1][0][j], run.in[avg + 1][1][j], run.in[avg + 1][2][j]});
      run.gain[0][j] = g.x;
      run.gain[1][j] = g.y;
      run.gain[2][j] = g.z;
    }
    if (run.sameGain && !run.gainMade) {
      for (int c = 0; c < 3; ++c) std::fill(run.gain[c] + 1, run.gain[c] + kRun, run.gain[c][0]);
      run.gainMade = true;
    }
  }
  for (int j = 0; j < kRun; ++j) {
    Px px[n];
    for (int i = 0; i < n; ++i) px[i] = {{run.in[i][0][j], run.in[i][1][j], run.in[i][2][j]}, run.in[i][3][j]};
    const V3 gain = avg >= 0 ? V3{run.gain[0][j], run.gain[1][j], run.gain[2][j]} : V3{};
    const Px r = kernel<K>(k, px, x0 + j, y, gain);
    const float a = clampf(r.a, 0, 1);
    const V3 c = clampv(r.c, 0, a);
    run.out[0][j] = c.x;
    run.out[1][j] = c.y;
    run.out[2][j] = c.z;
    run.out[3][j] = a;
  }
}

// One function per kind, each built for AVX2 and plain x86-64.
#define PELLAVO_MATTE_RUN(kind)                                                                    \
  PELLAVO_SIMD_CLONES void run_##kind(const pictureop::MatteKernel& k, Run& run, int x0, int y) { \
    kernelRun<Kind::kind>(k, run, x0, y);                                                          \
  }
PELLAVO_MATTE_RUN(fWeigh)
PELLAVO_MATTE_RUN(bWeigh)
PELLAVO_MATTE_RUN(wNormalize)
PELLAVO_MATTE_RUN(fbSolve)
PELLAVO_MATTE_RUN(lightWrap)
PELLAVO_MATTE_RUN(lightMatch)
PELLAVO_MATTE_RUN(plateGate)
PELLAVO_MATTE_RUN(plateStat)
PELLAVO_MATTE_RUN(absLuma)
PELLAVO_MATTE_RUN(filmGrain)
#undef PELLAVO_MATTE_RUN

using RunFn = void (*)(const pictureop::MatteKernel&, Run&, int, int);

template <Kind K>
constexpr RunFn runOf() {
  switch (K) {
    case Kind::fWeigh: return run_fWeigh;
    case Kind::bWeigh: return run_bWeigh;
    case Kind::wNormalize: return run_wNormalize;
    case Kind::fbSolve: return run_fbSolve;
    case Kind::lightWrap: return run_lightWrap;
    case Kind::lightMatch: return run_lightMatch;
    case Kind::plateGate: return run_plateGate;
    case Kind::plateStat: return run_plateStat;
    case Kind::absLuma: return run_absLuma;
    case Kind::filmGrain: return run_filmGrain;
  }
  return nullptr;
}

// One input's bytes of a run as planes: the first `Planes` of green, then
// red and blue, then alpha (an opaque view reads alpha 1). Planes a kernel
// does not read are not loaded.
template <int Planes>
[[gnu::always_inline]] inline void loadPlanes(const uint8_t* p, int count, bool opaque, float (*planes)[kRun]) {
  constexpr float k8 = 1.0f / 255.0f;
  // Whole pixels as words (B, G, R, A from the lowest byte), which vector
  // code splits with shifts rather than gathering bytes.
  for (int j = 0; j < count; ++j) {
    uint32_t v;
    std::memcpy(&v, p + 4 * j, 4);
    planes[1][j] = static_cast<float>((v >> 8) & 255u) * k8;
    if constexpr (Planes >= 3) {
      planes[0][j] = static_cast<float>((v >> 16) & 255u) * k8;
      planes[2][j] = static_cast<float>(v & 255u) * k8;
    }
    if constexpr (Planes == 4) planes[3][j] = opaque ? 1.0f : static_cast<float>(v >> 24) * k8;
  }
}

PELLAVO_SIMD_CLONES void loadRun(const uint8_t* p, int count, bool opaque, float (*planes)[kRun]) {
  loadPlanes<4>(p, count, opaque, planes);
}
// The colour planes of an input whose alpha its kernel does not read.
PELLAVO_SIMD_CLONES void loadColourRun(const uint8_t* p, int count, float (*planes)[kRun]) {
  loadPlanes<3>(p, count, false, planes);
}
// The green plane alone, of an alpha or mask input.
PELLAVO_SIMD_CLONES void loadGreenRun(const uint8_t* p, int count, float (*planes)[kRun]) {
  loadPlanes<1>(p, count, false, planes);
}

// What each kind reads of its input i: 3 the colour, 1 the green (alpha
// and masks), 4 everything. Planes it does not read are not loaded.
constexpr int planesRead(Kind k, int i) {
  switch (k) {
    case Kind::fWeigh:
    case Kind::bWeigh: return i == 0 ? 3 : 1;
    case Kind::fbSolve: return i == 0 ? 3 : (i == 1 ? 1 : 4);
    case Kind::plateGate: return i == 2 || i == 3 ? 1 : (i == 4 ? 4 : 3);
    case Kind::plateStat: return i == 2 ? 1 : 3;
    case Kind::absLuma: return 3;
    default: return 4;
  }
}

// Values were clamped to 0…alpha by the run, as storeRow clamps them.
PELLAVO_SIMD_CLONES void storeRun(const float (*planes)[kRun], int count, uint8_t* o) {
  uint32_t words[kRun];
  for (int j = 0; j < kRun; ++j) {
    const auto b = static_cast<uint32_t>(static_cast<int>(planes[2][j] * 255.0f + 0.5f));
    const auto g = static_cast<uint32_t>(static_cast<int>(planes[1][j] * 255.0f + 0.5f));
    const auto r = static_cast<uint32_t>(static_cast<int>(planes[0][j] * 255.0f + 0.5f));
    const auto a = static_cast<uint32_t>(static_cast<int>(planes[3][j] * 255.0f + 0.5f));
    words[j] = b | (g << 8) | (r << 16) | (a << 24);
  }
  std::memcpy(o, words, static_cast<size_t>(count) * 4);
}

// 0 or 255 when the byte at `shift` of every pixel word of a run is so, otherwise -1.
inline int uniformByte(const uint8_t* p, int count, int shift) {
  uint32_t any = 0, all = ~0u;
  for (int j = 0; j < count; ++j) {
    uint32_t v;
    std::memcpy(&v, p + 4 * j, 4);
    any |= v;
    all &= v;
  }
  const uint32_t m = 0xffu << shift;
  if ((any & m) == 0) return 0;
  return (all & m) == m ? 255 : -1;
}

// Much of a matte frame has its alpha wholly 0 or wholly 1. There the
// weighing and solving kinds give nothing, or the frame's own colour made
// opaque; the plate gate gives alpha 0 where neither the alpha nor the
// person's blurred colour reach. Such runs are written straight, with the
// bytes the arithmetic gives them.
template <Kind K>
[[gnu::always_inline]] inline bool wroteWholeRun(const uint8_t* const* row, const bool* perRow, size_t n, int x0,
                                                 int count, uint8_t* o) {
  if constexpr (K != Kind::fWeigh && K != Kind::bWeigh && K != Kind::fbSolve && K != Kind::plateGate) {
    return false;
  } else {
    constexpr size_t mask = K == Kind::plateGate ? 2 : 1;
    if (mask >= n || !perRow[mask]) return false;
    const int level = uniformByte(row[mask] + 4 * x0, count, 8);
    if (level < 0) return false;
    const auto fill = [&](uint32_t v) {
      for (int j = 0; j < count; ++j) std::memcpy(o + 4 * j, &v, 4);
    };
    if constexpr (K == Kind::plateGate) {
      if (level != 0 || n < 5 || !perRow[4] || uniformByte(row[4] + 4 * x0, count, 24) != 0) return false;
      fill(0xff000000u);
      return true;
    } else {
      if ((K == Kind::bWeigh) != (level == 0)) {
        fill(0u);
        return true;
      }
      if (!perRow[0]) return false;
      const uint8_t* f = row[0] + 4 * x0;
      for (int j = 0; j < count; ++j) {
        uint32_t v;
        std::memcpy(&v, f + 4 * j, 4);
        v |= 0xff000000u;
        std::memcpy(o + 4 * j, &v, 4);
      }
      return true;
    }
  }
}

// Process-wide: a thread's own scratch rows, so a kernel allocates nothing per frame.
thread_local std::vector<float> rows;

// One loop per kind and working space, so that each kernel is inlined into its own loop.
template <Kind K, bool Linear>
void kernelRows(const RasterView& dst, const std::vector<MatteInput>& inputs, const pictureop::MatteKernel& k) {
  const int width = dst.rect.width();
  const size_t n = inputs.size();
  if (n > 8) return;
  const size_t rowFloats = static_cast<size_t>(width) * 4;
  Px px[8];
  // Repeated and missing inputs are the same at every pixel: made once.
  bool perRow[8] = {};
  for (size_t i = 0; i < n; ++i) {
    const MatteInput& in = inputs[i];
    if (!in.view.data || in.repeated) {
      float p[4] = {0, 0, 0, 0};
      if (in.view.data) {
        loadRow(in.view, in.view.rect.y0, p);
        if (in.view.opaque) p[3] = 1;
      }
      V3 c{p[0], p[1], p[2]};
      if (Linear) c = {linearToSrgb(c.x), linearToSrgb(c.y), linearToSrgb(c.z)};
      px[i] = {c, p[3]};
    } else {
      perRow[i] = true;
    }
  }
  if constexpr (!Linear) {
    constexpr int count = inputsOf(K);
    thread_local Run run;
    const uint8_t* row[8] = {};
    // Inputs that are the same everywhere fill their planes once.
    for (int i = 0; i < count; ++i) {
      const size_t si = static_cast<size_t>(i);
      const Px same = si < n && !perRow[si] ? px[si] : Px{};
      const float v[4] = {same.c.x, same.c.y, same.c.z, same.a};
      for (int p = 0; p < 4; ++p) std::fill(run.in[i][p], run.in[i][p] + kRun, v[p]);
    }
    run.sameGain = false;
    run.gainMade = false;
    if constexpr (averagesOf(K) >= 0) run.sameGain = !perRow[averagesOf(K)] && !perRow[averagesOf(K) + 1];
    for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
      for (int i = 0; i < count; ++i)
        if (static_cast<size_t>(i) < n && perRow[i]) row[i] = inputs[static_cast<size_t>(i)].view.rowAt(y);
      uint8_t* o = dst.rowAt(y);
      for (int x0 = 0; x0 < width; x0 += kRun) {
        const int c = std::min(kRun, width - x0);
        if (wroteWholeRun<K>(row, perRow, n, x0, c, o + 4 * static_cast<ptrdiff_t>(x0))) continue;
        for (int i = 0; i < count; ++i) {
          if (static_cast<size_t>(i) >= n || !perRow[i]) continue;
          const uint8_t* src = row[i] + 4 * static_cast<ptrdiff_t>(x0);
          switch (planesRead(K, i)) {
            case 1: loadGreenRun(src, c, run.in[i]); break;
            case 3: loadColourRun(src, c, run.in[i]); break;
            default: loadRun(src, c, inputs[static_cast<size_t>(i)].view.opaque, run.in[i]);
          }
        }
        runOf<K>()(k, run, dst.rect.x0 + x0, y);
        storeRun(run.out, c, o + 4 * static_cast<ptrdiff_t>(x0));
      }
    }
    return;
  }
  rows.resize(rowFloats * (n + 1));
  float* out = rows.data() + rowFloats * n;
  for (int y = dst.rect.y0; y < dst.rect.y1; ++y) {
    for (size_t i = 0; i < n; ++i) {
      if (!perRow[i]) continue;
      float* row = rows.data() + rowFloats * i;
      loadRow(inputs[i].view, y, row);
      if (inputs[i].view.opaque)
        for (int x = 0; x < width; ++x) row[4 * x + 3] = 1;
    }
    for (int xi = 0; xi < width; ++xi) {
      for (size_t i = 0; i < n; ++i) {
        if (!perRow[i]) continue;
        const float* p = rows.data() + rowFloats * i + 4 * static_cast<size_t>(xi);
        V3 c{p[0], p[1], p[2]};
        if (Linear) c = {linearToSrgb(c.x), linearToSrgb(c.y), linearToSrgb(c.z)};
        px[i] = {c, p[3]};
      }
      V3 gain{};
      if constexpr (averagesOf(K) >= 0) gain = plateGain(px[averagesOf(K)].c, px[averagesOf(K) + 1].c);
      const Px r = kernel<K>(k, px, dst.rect.x0 + xi, y, gain);
      float* o = out + 4 * xi;
      const float a = clampf(r.a, 0, 1);
      V3 c = clampv(r.c, 0, a);
      if (Linear) c = {srgbToLinear(c.x), srgbToLinear(c.y), srgbToLinear(c.z)};
      o[0] = c.x;
      o[1] = c.y;
      o[2] = c.z;
      o[3] = a;
    }
    storeRow(dst, y, out);
  }
}

template <Kind K>
void kernelRows(const RasterView& dst, const std::vector<MatteInput>& inputs, const pictureop::MatteKernel& k,
                bool linear) {
  if (linear) {
    kernelRows<K, true>(dst, inputs, k);
  } else {
    kernelRows<K, false>(dst, inputs, k);
  }
}

}  // namespace

void matteKernelRows(const RasterView& dst, const std::vector<MatteInput>& inputs, const pictureop::MatteKernel& k,
                     bool linear) {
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
