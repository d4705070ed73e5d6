/*
 * Blends rows of premultiplied pixels in 16-bit fixed point, lanes in B, G, R, A order, with 1.0
 * stored as 16320 (255 × 64). Colours, texels, interpolated rows, float pixels and 4:2:0 video
 * each have a routine that lays them on the accumulator row `acc`; store() or toFloats() then
 * reads it out. The public functions near the end pick the blend mode and the instruction set per
 * call. The AVX2 routines handle whole groups of pixels and leave the rest of the row to the plain
 * ones, so any difference between the two would show as a seam within a row.
 */
#include "engine/compositor/QuadBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define PELLAVO_BLEND_X86 1
#include <immintrin.h>
#endif

namespace pellavo::quadblend {

namespace {

// a × b / 32768 rounded half up (as the AVX2 mulhrs).
inline int16_t mulr(int32_t a, int32_t b) { return static_cast<int16_t>((a * b + 16384) >> 15); }
// Saturates like the vector adds; a plain 16-bit sum would wrap a bright overshoot round to a
// negative value.
inline int16_t adds(int32_t a, int32_t b) { return static_cast<int16_t>(std::clamp(a + b, -32768, 32767)); }

// 1 − alpha in 0.15 for an alpha in the row format: (kOne − a) × 32768 / kOne
// = 2x + x / 127.5, the last part rounded; a clear alpha gives 32767.
inline int16_t keepOf(int16_t alpha) {
  // Alphas outside 0 to 1 are possible from float input, hence the clamp. Half alpha, 8160, gives
  // x = 8160, then 16320 + 64 = 16384, exactly a half in 0.15.
  const int32_t x = std::clamp(kOne - alpha, 0, static_cast<int32_t>(kOne));
  return adds(2 * x, mulr(x, 257));
}

// A fraction in 0.15, below 32768.
inline int16_t fraction(float v) {
  // The negated test also sends NaN to 0. A fraction of 1 would be 32768, which 16 bits cannot
  // hold, so it becomes 32767; the callers test for an opacity of 1 or more separately to keep
  // full opacity exact.
  if (!(v > 0)) return 0;
  return static_cast<int16_t>(std::min(std::lround(v * 32768.0f), 32767L));
}

// Float to the row format: NaN becomes 0, the rest is kept within −2.5 … 2.5,
// rounded to nearest (even on ties) and saturated.
inline int16_t fixOf(float v) {
  v = v == v ? v : 0;
  // Brings infinities into a range that converts to an integer. The limit of 2.5 is 40800 in this
  // format, which the clamp below then cuts to 32767.
  v = std::min(std::max(v, -2.5f), 2.5f);
  return static_cast<int16_t>(std::clamp(std::lrint(v * 16320.0f), -32768L, 32767L));
}

// One pixel, source plus what the source lets through. Half-opaque white (8160 in all lanes) over
// white gives 8160 + 16320 × 0.5 = 16320, still white. With replace, the 8 bytes are the pixel's
// four lanes.
template <Blend B>
inline void overPx(const int16_t* s, int16_t* d) {
  if constexpr (B == Blend::replace) {
    std::memcpy(d, s, 8);
  } else {
    const int16_t k = keepOf(s[3]);
    for (int c = 0; c < 4; ++c) d[c] = adds(s[c], mulr(d[c], k));
  }
}

// Plain versions: the reference every AVX2 version must equal.

template <Blend B>
void overColorScalar(const Color& c, int16_t* acc, int n) {
  for (int i = 0; i < n; ++i, acc += 4) {
    if constexpr (B == Blend::replace) {
      std::memcpy(acc, c.bgra, 8);
    } else {
      for (int k = 0; k < 4; ++k) acc[k] = adds(c.bgra[k], mulr(acc[k], c.keep));
    }
  }
}

// Draws texels one to one, with no interpolation.
template <Blend B>
void overTexelsScalar(const uint8_t* t, float opacity, int16_t* acc, int n) {
  const bool whole = opacity >= 1;
  const int16_t o = fraction(opacity);
  for (int i = 0; i < n; ++i, t += 4, acc += 4) {
    // The skip matters for exactness too: a keep of 32767 is just under 1, so an accumulator value
    // of 20000 would come out as 19999.
    if (t[3] == 0) {  // premultiplied: a clear texel adds nothing
      if constexpr (B == Blend::replace) std::memset(acc, 0, 8);
      continue;
    }
    int16_t s[4];
    // A byte times 64 is the row format, 255 becoming 16320; at half opacity that turns into 8160.
    // Alpha is scaled along with the colours, so the pixel stays premultiplied.
    for (int c = 0; c < 4; ++c) s[c] = whole ? static_cast<int16_t>(t[c] << 6) : mulr(t[c] << 6, o);
    overPx<B>(s, acc);
  }
}

// The vertical half of a bilinear read: mixes two texel rows into one in the form overLerp takes.
// Bytes 100 and 200 at w = 0.25 give 6400 + 1600 = 8000, which is 125 × 64. Opacity is applied
// here, as overLerp has no parameter for it.
void blendRowsScalar(const uint8_t* a, const uint8_t* b, float w, float opacity, int16_t* out, int n) {
  const int16_t wb = fraction(w);
  const bool whole = opacity >= 1;
  const int16_t o = fraction(opacity);
  for (int i = 0; i < 4 * n; ++i) {
    const int32_t p = a[i] << 6, q = b[i] << 6;
    const int16_t v = static_cast<int16_t>(p + mulr(q - p, wb));
    out[i] = whole ? v : mulr(v, o);
  }
}

// The horizontal half. Pixel i reads texels col[i] and col[i] + 1, so the row must hold one texel
// beyond the largest column. The weights are stored four to a pixel because the vector version
// loads them as lanes; this one reads the first of each four.
template <Blend B>
void overLerpScalar(const int16_t* row, const int* col, const int16_t* weights, int16_t* acc, int n) {
  for (int i = 0; i < n; ++i, acc += 4) {
    const int16_t* l = row + 4 * col[i];
    const int16_t* r = l + 4;
    const int16_t w = weights[4 * i];
    int16_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = static_cast<int16_t>(l[c] + mulr(static_cast<int16_t>(r[c] - l[c]), w));
    overPx<B>(s, acc);
  }
}

template <Blend B>
void overFloatsScalar(const Px* c, int16_t* acc, int n) {
  for (int i = 0; i < n; ++i, acc += 4) {
    // Px holds R, G, B, A while the row wants B, G, R, A.
    const int16_t s[4] = {fixOf(c[i].b), fixOf(c[i].g), fixOf(c[i].r), fixOf(c[i].a)};
    overPx<B>(s, acc);
  }
}

// 4:2:0 video: the transfer as a table of code steps, read at the nearest.
constexpr int kYuvSteps = 2048;            // table steps per unit of the matrix's output
constexpr int kYuvZero = 3 * kYuvSteps / 2;  // the step of 0: the table spans −1.5 … 2.5
constexpr int kYuvSize = 4 * kYuvSteps;

// Process-wide: a constant table, made once and read by every compositor
// thread; one entry more so that a 32-bit read of the last one stays inside.
const int16_t* yuvTable() {
  static const std::vector<int16_t> table = [] {
    std::vector<int16_t> t(kYuvSize + 1);
    for (int i = 0; i < kYuvSize; ++i)
      t[static_cast<size_t>(i)] = fixOf(quadspans::VideoTransfer::exact(float(i - kYuvZero) / kYuvSteps));
    t[kYuvSize] = t[kYuvSize - 1];
    return t;
  }();
  return table.data();
}

// A 16.16 value in table steps through the transfer.
inline int32_t transferAt(const int16_t* table, int32_t x) {
  // Rounds to the nearest step and shifts so that 0 lands on kYuvZero: 1.0 is 2048 steps, entry
  // 5120. Values beyond the table take its first or last entry.
  return table[std::clamp(((x + 32768) >> 16) + kYuvZero, 0, kYuvSize - 1)];
}

// The same rounding as mulr, kept in 32 bits throughout.
inline int32_t lerp15(int32_t l, int32_t r, int32_t w) { return l + (((r - l) * w + 16384) >> 15); }

// The vertical mix for one video plane, with w already in 0.15. Here n counts samples, not pixels,
// so an interleaved chroma row has two for each Cb, Cr pair.
void blendPlaneScalar(const uint8_t* a, const uint8_t* b, int16_t w, int32_t* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = lerp15(a[i] << 6, b[i] << 6, w);
}

template <Blend B>
void overYuvScalar(const YuvRow& s, int16_t* acc, int n) {
  const int16_t* table = yuvTable();
  const YuvMatrix& m = s.matrix;
  const bool whole = s.opacity >= 1;
  const int32_t o = fraction(s.opacity);
  // Alpha goes through fixOf rather than the 0.15 fraction because it is a pixel lane, where 1.0
  // is kOne.
  const int16_t alpha = whole ? kOne : fixOf(s.opacity);
  for (int i = 0; i < n; ++i, acc += 4) {
    const int32_t* l = s.luma + s.lumaColumns[i];
    // Chroma is interleaved, so a column is two entries wide: c[0] and c[2] are the left and right
    // Cb, c[1] and c[3] the Cr. Both planes need one sample beyond the largest column.
    const int32_t* c = s.chroma + 2 * s.chromaColumns[i];
    const int32_t t = s.chromaWeights[i];
    // The offset comes off before the matrix factor, which leaves black at 0 and the product in
    // 16.16 table steps.
    const int32_t y = (lerp15(l[0], l[1], s.lumaWeights[i]) - m.yOffset) * m.y;
    const int32_t cb = lerp15(c[0], c[2], t) - m.cOffset, cr = lerp15(c[1], c[3], t) - m.cOffset;
    int32_t rgb[3] = {transferAt(table, y + cr * m.rCr), transferAt(table, y - cb * m.gCb - cr * m.gCr),
                      transferAt(table, y + cb * m.bCb)};
    // Applied after the transfer curve, since premultiplying first would change which table entry
    // is read.
    if (!whole)
      for (int32_t& v : rgb) v = (v * o + 16384) >> 15;
    const int16_t px[4] = {static_cast<int16_t>(rgb[2]), static_cast<int16_t>(rgb[1]), static_cast<int16_t>(rgb[0]),
                           alpha};
    overPx<B>(px, acc);
  }
}

// Adding 32 rounds the division by 64, so 8160 becomes 128 and 16320 becomes 255. Overshoot above
// 1 and negative values are cut here, not earlier.
void storeScalar(const int16_t* acc, uint8_t* out, int n) {
  for (int i = 0; i < 4 * n; ++i) out[i] = static_cast<uint8_t>(std::clamp(adds(acc[i], 32) >> 6, 0, 255));
}

#if PELLAVO_BLEND_X86
// Lets these functions use AVX2 in a build that does not enable it elsewhere. They may run only
// after effective() has confirmed the processor supports it.
#define PELLAVO_AVX2 __attribute__((target("avx2")))

// Each pixel's alpha (lane 3 of four) in all four of its lanes.
PELLAVO_AVX2 inline __m256i alphas(__m256i v) {
  // The shuffle works within 128-bit halves, each holding two pixels; bytes 6, 7 and 14, 15 are
  // their alphas.
  const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6, 7,
                                          14, 15, 14, 15, 14, 15, 14, 15);
  return _mm256_shuffle_epi8(v, spread);
}

// s over the four pixels at d, as overPx.
PELLAVO_AVX2 inline __m256i overAvx(__m256i s, __m256i d) {
  const __m256i one = _mm256_set1_epi16(kOne);
  // The subtraction, maximum and minimum form the clamp of keepOf. Twice x is at most 32640, so
  // only the final addition needs to saturate.
  const __m256i x = _mm256_min_epi16(_mm256_max_epi16(_mm256_subs_epi16(one, alphas(s)), _mm256_setzero_si256()), one);
  const __m256i k = _mm256_adds_epi16(_mm256_add_epi16(x, x), _mm256_mulhrs_epi16(x, _mm256_set1_epi16(257)));
  return _mm256_adds_epi16(s, _mm256_mulhrs_epi16(d, k));
}

template <Blend B>
PELLAVO_AVX2 inline void putAvx(__m256i s, int16_t* d) {
  auto* p = reinterpret_cast<__m256i*>(d);
  if constexpr (B == Blend::replace)
    _mm256_storeu_si256(p, s);
  else
    _mm256_storeu_si256(p, overAvx(s, _mm256_loadu_si256(p)));
}

template <Blend B>
PELLAVO_AVX2 void overColorAvx2(const Color& c, int16_t* acc, int n) {
  // The colour's four lanes are moved as one 64-bit value and repeated for four pixels. Its keep
  // was worked out in colorOf, so no alpha is spread here.
  uint64_t bits;
  std::memcpy(&bits, c.bgra, 8);
  const __m256i s = _mm256_set1_epi64x(static_cast<long long>(bits));
  const __m256i k = _mm256_set1_epi16(c.keep);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* p = reinterpret_cast<__m256i*>(acc + 4 * i);
    if constexpr (B == Blend::replace)
      _mm256_storeu_si256(p, s);
    else
      _mm256_storeu_si256(p, _mm256_adds_epi16(s, _mm256_mulhrs_epi16(_mm256_loadu_si256(p), k)));
  }
  // Finishes the zero to three pixels left over; the other AVX2 routines end the same way.
  overColorScalar<B>(c, acc + 4 * i, n - i);
}

template <Blend B>
PELLAVO_AVX2 void overTexelsAvx2(const uint8_t* t, float opacity, int16_t* acc, int n) {
  const bool whole = opacity >= 1;
  const __m256i o = _mm256_set1_epi16(fraction(opacity));
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 4 * i));
    int16_t* d = acc + 4 * i;
    // True when all eight alphas are 0, so wholly clear stretches of a picture cost one load and
    // one test.
    if (_mm256_testz_si256(eight, alpha)) {
      if constexpr (B == Blend::replace) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16), zero);
      }
      continue;
    }
    // Eight texels widen to two registers of four pixels, and d moves on by 16 lanes for the
    // second.
    for (int half = 0; half < 2; ++half, d += 16) {
      const __m256i texels = _mm256_cvtepu8_epi16(half == 0 ? _mm256_castsi256_si128(eight)
                                                             : _mm256_extracti128_si256(eight, 1));
      __m256i s = _mm256_slli_epi16(texels, 6);
      if (!whole) s = _mm256_mulhrs_epi16(s, o);
      // A clear texel must leave acc exactly as it is, whatever its colour bytes hold.
      const __m256i clear = _mm256_cmpeq_epi16(alphas(texels), zero);
      // The clear mask comes from the original bytes, not from s: a faint alpha that opacity
      // rounds down to 0 is still blended, as in the plain version.
      auto* p = reinterpret_cast<__m256i*>(d);
      if constexpr (B == Blend::replace) {
        _mm256_storeu_si256(p, _mm256_andnot_si256(clear, s));
      } else {
        const __m256i under = _mm256_loadu_si256(p);
        _mm256_storeu_si256(p, _mm256_blendv_epi8(overAvx(s, under), under, clear));
      }
    }
  }
  overTexelsScalar<B>(t + 4 * i, opacity, acc + 4 * i, n - i);
}

// With `flat` (a weight of 0) row b adds nothing and is not read.
PELLAVO_AVX2 inline void blendFour(const uint8_t* a, const uint8_t* b, __m256i wb, bool flat, bool whole, __m256i o,
                                   int16_t* out) {
  const __m256i p = _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))), 6);
  __m256i v = p;
  if (!flat) {
    const __m256i q = _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b))), 6);
    v = _mm256_add_epi16(p, _mm256_mulhrs_epi16(_mm256_sub_epi16(q, p), wb));
  }
  if (!whole) v = _mm256_mulhrs_epi16(v, o);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}

PELLAVO_AVX2 void blendRowsAvx2(const uint8_t* a, const uint8_t* b, float w, float opacity, int16_t* out, int n) {
  const __m256i wb = _mm256_set1_epi16(fraction(w));
  const bool whole = opacity >= 1;
  const __m256i o = _mm256_set1_epi16(fraction(opacity));
  // Tested on the rounded fraction, so a weight too small to register counts as 0 as well; the
  // product would be 0 in either case.
  const bool flat = fraction(w) == 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    blendFour(a + 4 * i, b + 4 * i, wb, flat, whole, o, out + 4 * i);
    blendFour(a + 4 * i + 16, b + 4 * i + 16, wb, flat, whole, o, out + 4 * i + 16);
  }
  for (; i + 4 <= n; i += 4) blendFour(a + 4 * i, b + 4 * i, wb, flat, whole, o, out + 4 * i);
  // The plain version reads b even at weight 0, so b must point to a readable row in any case.
  blendRowsScalar(a + 4 * i, b + 4 * i, w, opacity, out + 4 * i, n - i);
}

// Sixteen bytes: the texel at `column` and the one to its right.
inline __m128i pairAt(const int16_t* row, int column) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * column));
}

template <Blend B>
PELLAVO_AVX2 void overLerpAvx2(const int16_t* row, const int* col, const int16_t* weights, int16_t* acc, int n) {
  // A pixel's left and right texels lie side by side: one 16-byte load reads
  // both, which is cheaper than gathers. Pixels are worked in the order
  // 0 2 | 1 3 that the unpacks leave, and put back in order at the end.
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i p01 = _mm256_inserti128_si256(_mm256_castsi128_si256(pairAt(row, col[i])), pairAt(row, col[i + 1]), 1);
    const __m256i p23 = _mm256_inserti128_si256(_mm256_castsi128_si256(pairAt(row, col[i + 2])), pairAt(row, col[i + 3]), 1);
    const __m256i l = _mm256_unpacklo_epi64(p01, p23), r = _mm256_unpackhi_epi64(p01, p23);
    const __m256i w = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * i)),
                                               _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i s = _mm256_add_epi16(l, _mm256_mulhrs_epi16(_mm256_sub_epi16(r, l), w));
    // The permute swaps the two middle pixels and so undoes itself: 0 2 1 3 goes back to 0 1 2 3.
    // The weights went through the same swap to match.
    putAvx<B>(_mm256_permute4x64_epi64(s, _MM_SHUFFLE(3, 1, 2, 0)), acc + 4 * i);
  }
  overLerpScalar<B>(row, col + i, weights + 4 * i, acc + 4 * i, n - i);
}

// Two float pixels (R, G, B, A) as B, G, R, A integers in the row format, as fixOf.
PELLAVO_AVX2 inline __m256i fixAvx(const Px* two) {
  // Swaps R and B within each pixel, relying on Px being four floats in a row in the order R, G,
  // B, A.
  __m256 v = _mm256_permute_ps(_mm256_loadu_ps(&two->r), _MM_SHUFFLE(3, 0, 1, 2));
  v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));  // NaN → 0
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-2.5f)), _mm256_set1_ps(2.5f));
  // Does not saturate yet: 2.5 gives 40800, which fits in 32 bits, and the 16-bit pack in the
  // caller cuts it to 32767.
  return _mm256_cvtps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(16320.0f)));
}

template <Blend B>
PELLAVO_AVX2 void overFloatsAvx2(const Px* c, int16_t* acc, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    // The pack works within each 128-bit half: pixels come out 0 2 1 3.
    const __m256i s = _mm256_permute4x64_epi64(_mm256_packs_epi32(fixAvx(c + i), fixAvx(c + i + 2)),
                                               _MM_SHUFFLE(3, 1, 2, 0));
    putAvx<B>(s, acc + 4 * i);
  }
  overFloatsScalar<B>(c + i, acc + 4 * i, n - i);
}

PELLAVO_AVX2 void blendPlaneAvx2(const uint8_t* a, const uint8_t* b, int16_t w, int32_t* out, int n) {
  // Worked in 32 bits: the largest product, 16320 × 32767, is about 535 million and fits.
  const __m256i wb = _mm256_set1_epi32(w), half = _mm256_set1_epi32(16384);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i))), 6);
    __m256i v = p;
    if (w != 0) {
      const __m256i q =
          _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i))), 6);
      v = _mm256_add_epi32(p, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(q, p), wb), half), 15));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
  }
  blendPlaneScalar(a + i, b + i, w, out + i, n - i);
}

// v[at + k] for the eight offsets `at` (k = 0 … count − 1). Columns of
// pictures drawn at half their size or more lie close together: read them
// from two loads and permutes, which are much cheaper than gathers.
template <int count>
PELLAVO_AVX2 inline void lookUp(const int32_t* v, __m256i at, int lowest, int highest, __m256i* out) {
  // All wanted entries then lie within the sixteen loaded from `lowest`. Those sixteen are read
  // whether needed or not, so near the end of a row the buffer must extend that far.
  if (highest + count - 1 - lowest <= 15) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + lowest));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + lowest + 8));
    const __m256i rel = _mm256_sub_epi32(at, _mm256_set1_epi32(lowest));
    for (int k = 0; k < count; ++k) {
      const __m256i i = _mm256_add_epi32(rel, _mm256_set1_epi32(k));
      // The permute looks at the low three bits of an index, so 8 to 15 pick entries 0 to 7 of
      // `hi`; the comparison chooses which of the two loads counts.
      out[k] = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, i), _mm256_permutevar8x32_epi32(hi, i),
                                  _mm256_cmpgt_epi32(i, _mm256_set1_epi32(7)));
    }
  } else {
    for (int k = 0; k < count; ++k) out[k] = _mm256_i32gather_epi32(reinterpret_cast<const int*>(v + k), at, 4);
  }
}

PELLAVO_AVX2 inline __m256i lerp15Avx(__m256i l, __m256i r, __m256i w) {
  return _mm256_add_epi32(
      l, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(r, l), w), _mm256_set1_epi32(16384)), 15));
}

PELLAVO_AVX2 inline __m256i transferAvx(const int16_t* table, __m256i x) {
  __m256i i = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(32768)), 16),
                               _mm256_set1_epi32(kYuvZero));
  i = _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(kYuvSize - 1));
  // Reads 32 bits at a 16-bit entry, so the neighbour comes along in the upper half. The two
  // shifts drop it and extend the sign of the wanted one.
  const __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), i, 2);
  return _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
}

template <Blend B>
PELLAVO_AVX2 void overYuvAvx2(const YuvRow& s, int16_t* acc, int n) {
  const int16_t* table = yuvTable();
  const YuvMatrix& m = s.matrix;
  const bool whole = s.opacity >= 1;
  const __m256i o = _mm256_set1_epi32(fraction(s.opacity)), half = _mm256_set1_epi32(16384);
  // Placed in the upper 16 bits, ready to be joined with red in a 32-bit lane.
  const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(
                                              whole ? kOne : fixOf(s.opacity)))
                                          << 16));
  const __m256i low = _mm256_set1_epi32(0xffff);
  const __m256i yOffset = _mm256_set1_epi32(m.yOffset), cOffset = _mm256_set1_epi32(m.cOffset);
  const __m256i ky = _mm256_set1_epi32(m.y), rCr = _mm256_set1_epi32(m.rCr), gCb = _mm256_set1_epi32(m.gCb),
                gCr = _mm256_set1_epi32(m.gCr), bCb = _mm256_set1_epi32(m.bCb);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    // Columns grow from left to right, so the first and last lane bound them.
    const __m256i lc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.lumaColumns + i));
    __m256i y2[2];
    lookUp<2>(s.luma, lc, s.lumaColumns[i], s.lumaColumns[i + 7], y2);
    const __m256i lw = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.lumaWeights + i)));
    const __m256i y = _mm256_mullo_epi32(_mm256_sub_epi32(lerp15Avx(y2[0], y2[1], lw), yOffset), ky);
    // Doubled to step over Cb, Cr pairs, as in the plain version; the bounds passed to lookUp are
    // doubled to match.
    const __m256i cc = _mm256_slli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.chromaColumns + i)), 1);
    __m256i c4[4];
    lookUp<4>(s.chroma, cc, 2 * s.chromaColumns[i], 2 * s.chromaColumns[i + 7], c4);
    const __m256i t = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.chromaWeights + i)));
    const __m256i cb = _mm256_sub_epi32(lerp15Avx(c4[0], c4[2], t), cOffset);
    const __m256i cr = _mm256_sub_epi32(lerp15Avx(c4[1], c4[3], t), cOffset);
    __m256i r = transferAvx(table, _mm256_add_epi32(y, _mm256_mullo_epi32(cr, rCr)));
    __m256i g = transferAvx(
        table, _mm256_sub_epi32(_mm256_sub_epi32(y, _mm256_mullo_epi32(cb, gCb)), _mm256_mullo_epi32(cr, gCr)));
    __m256i b = transferAvx(table, _mm256_add_epi32(y, _mm256_mullo_epi32(cb, bCb)));
    if (!whole) {
      r = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, o), half), 15);
      g = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(g, o), half), 15);
      b = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(b, o), half), 15);
    }
    // Per pixel B, G | R, A as two 32-bit lanes, then pixels 0 1 4 5 | 2 3 6 7 into order.
    const __m256i bg = _mm256_or_si256(_mm256_and_si256(b, low), _mm256_slli_epi32(g, 16));
    // The mask is needed because a negative red has its sign spread over the upper half, where it
    // would overwrite alpha; blue is masked for the same reason.
    const __m256i ra = _mm256_or_si256(_mm256_and_si256(r, low), alpha);
    const __m256i p0145 = _mm256_unpacklo_epi32(bg, ra), p2367 = _mm256_unpackhi_epi32(bg, ra);
    putAvx<B>(_mm256_permute2x128_si256(p0145, p2367, 0x20), acc + 4 * i);
    putAvx<B>(_mm256_permute2x128_si256(p0145, p2367, 0x31), acc + 4 * i + 16);
  }
  // Columns are absolute positions, so the column and weight pointers move on by i while the luma
  // and chroma rows stay at their start.
  overYuvScalar<B>({s.luma, s.chroma, s.lumaColumns + i, s.lumaWeights + i, s.chromaColumns + i, s.chromaWeights + i,
                    s.matrix, s.opacity},
                   acc + 4 * i, n - i);
}

PELLAVO_AVX2 void storeAvx2(const int16_t* acc, uint8_t* out, int n) {
  const __m256i half = _mm256_set1_epi16(32);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a =
        _mm256_srai_epi16(_mm256_adds_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * i)), half), 6);
    const __m256i b = _mm256_srai_epi16(
        _mm256_adds_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * i + 16)), half), 6);
    // The pack clamps to 0 to 255 and interleaves the two inputs by halves, which the permute puts
    // right.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), bytes);
  }
  storeScalar(acc + 4 * i, out + 4 * i, n - i);
}

#undef PELLAVO_AVX2
#endif

}  // namespace

// Turns a request for AVX2 into plain code where the build or the processor lacks it. The dispatch
// macro asks here on each call, so a caller may pass either value anywhere.
Isa effective(Isa isa) {
#if PELLAVO_BLEND_X86
  if (isa == Isa::avx2 && quadspans::supported(Isa::avx2)) return Isa::avx2;
#endif
  (void)isa;
  return Isa::scalar;
}

// Converts a premultiplied colour once, keep included, so overColor does no per-pixel alpha work.
Color colorOf(const Px& c) {
  Color out;
  out.bgra[0] = fixOf(c.b);
  out.bgra[1] = fixOf(c.g);
  out.bgra[2] = fixOf(c.r);
  out.bgra[3] = fixOf(c.a);
  out.keep = keepOf(out.bgra[3]);
  return out;
}

#if PELLAVO_BLEND_X86
// Expects a parameter named `isa` in the function that uses it. B is the template argument list,
// left empty for routines without a blend mode.
#define PELLAVO_DISPATCH(name, B, ...)                      \
  if (effective(isa) == Isa::avx2) return name##Avx2 B(__VA_ARGS__); \
  return name##Scalar B(__VA_ARGS__);
#else
#define PELLAVO_DISPATCH(name, B, ...) \
  (void)isa;                           \
  return name##Scalar B(__VA_ARGS__);
#endif

namespace {
template <Blend B>
void overColorAt(const Color& c, int16_t* acc, int n, Isa isa) { PELLAVO_DISPATCH(overColor, <B>, c, acc, n) }
template <Blend B>
void overTexelsAt(const uint8_t* t, float opacity, int16_t* acc, int n, Isa isa) {
  PELLAVO_DISPATCH(overTexels, <B>, t, opacity, acc, n)
}
template <Blend B>
void overLerpAt(const int16_t* row, const int* col, const int16_t* w, int16_t* acc, int n, Isa isa) {
  PELLAVO_DISPATCH(overLerp, <B>, row, col, w, acc, n)
}
template <Blend B>
void overYuvAt(const YuvRow& row, int16_t* acc, int n, Isa isa) { PELLAVO_DISPATCH(overYuv, <B>, row, acc, n) }
template <Blend B>
void overFloatsAt(const Px* c, int16_t* acc, int n, Isa isa) { PELLAVO_DISPATCH(overFloats, <B>, c, acc, n) }
}  // namespace

// The mode is settled once per row here, so the pixel loops carry no test for it.
void overColor(const Color& c, int16_t* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overColorAt<Blend::over>(c, acc, n, isa) : overColorAt<Blend::replace>(c, acc, n, isa);
}
void overTexels(const uint8_t* bgra, float opacity, int16_t* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overTexelsAt<Blend::over>(bgra, opacity, acc, n, isa)
                       : overTexelsAt<Blend::replace>(bgra, opacity, acc, n, isa);
}
void blendRows(const uint8_t* a, const uint8_t* b, float w, float opacity, int16_t* out, int n, Isa isa) {
  PELLAVO_DISPATCH(blendRows, , a, b, w, opacity, out, n)
}
void overLerp(const int16_t* row, const int* col, const int16_t* weights, int16_t* acc, int n, Isa isa,
              Blend blend) {
  blend == Blend::over ? overLerpAt<Blend::over>(row, col, weights, acc, n, isa)
                       : overLerpAt<Blend::replace>(row, col, weights, acc, n, isa);
}
void overFloats(const Px* c, int16_t* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overFloatsAt<Blend::over>(c, acc, n, isa) : overFloatsAt<Blend::replace>(c, acc, n, isa);
}
void store(const int16_t* acc, uint8_t* out, int n, Isa isa) { PELLAVO_DISPATCH(store, , acc, out, n) }

void blendPlane(const uint8_t* a, const uint8_t* b, int16_t w, int32_t* out, int n, Isa isa) {
  PELLAVO_DISPATCH(blendPlane, , a, b, w, out, n)
}
void overYuv(const YuvRow& row, int16_t* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overYuvAt<Blend::over>(row, acc, n, isa) : overYuvAt<Blend::replace>(row, acc, n, isa);
}

YuvMatrix yuvMatrix(bool fullRange, bool bt601) {
  // Code values × 64 to table steps, in 16.16.
  const double toSteps = 65536.0 * kYuvSteps / 64.0;
  // Scales the code range to one unit, 2048 steps. Full-range white: 255 × 64 = 16320, times 8224,
  // is 2048 steps in 16.16. Video-range white: (235 - 16) × 64 = 14016, times 9576, lands on the
  // same step.
  const double luma = toSteps / (fullRange ? 255 : 219), chroma = toSteps / (fullRange ? 255 : 224);
  const auto k = [](double v) { return static_cast<int32_t>(std::lround(v)); };
  YuvMatrix m;
  m.yOffset = fullRange ? 0 : 16 * 64;
  // Chroma is centred on code 128 in both ranges, so grey gives no colour difference.
  m.cOffset = 128 * 64;
  m.y = k(luma);
  m.rCr = k(chroma * (bt601 ? 1.402 : 1.5748));
  // Both green factors are stored positive; overYuv subtracts them.
  m.gCb = k(chroma * (bt601 ? 0.344136 : 0.187324));
  m.gCr = k(chroma * (bt601 ? 0.714136 : 0.468124));
  m.bCb = k(chroma * (bt601 ? 1.772 : 1.8556));
  return m;
}

// Back to R, G, B, A floats with 1.0 at kOne. Nothing is clamped, so values above 1 or below 0
// survive, unlike in store().
void toFloats(const int16_t* acc, Px* out, int n) {
  constexpr float k = 1.0f / kOne;
  for (int i = 0; i < n; ++i, acc += 4) out[i] = {acc[2] * k, acc[1] * k, acc[0] * k, acc[3] * k};
}

#undef PELLAVO_DISPATCH

}  // namespace pellavo::quadblend
