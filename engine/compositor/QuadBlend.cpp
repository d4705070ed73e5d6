#include "engine/compositor/QuadBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define PELLAVO_BLEND_X86 1
#include <immintrin.h>
#endif

namespace pellavo::quadblend {

namespace {

// a × b / 32768 rounded half up (as the AVX2 mulhrs).
inline int16_t mulr(int32_t a, int32_t b) { return static_cast<int16_t>((a * b + 16384) >> 15); }
inline int16_t adds(int32_t a, int32_t b) { return static_cast<int16_t>(std::clamp(a + b, -32768, 32767)); }

// 1 − alpha in 0.15 for an alpha in the row format: (kOne − a) × 32768 / kOne
// = 2x + x / 127.5, the last part rounded; a clear alpha gives 32767.
inline int16_t keepOf(int16_t alpha) {
  const int32_t x = std::clamp(kOne - alpha, 0, static_cast<int32_t>(kOne));
  return adds(2 * x, mulr(x, 257));
}

// A fraction in 0.15, below 32768.
inline int16_t fraction(float v) {
  if (!(v > 0)) return 0;
  return static_cast<int16_t>(std::min(std::lround(v * 32768.0f), 32767L));
}

// Float to the row format: NaN becomes 0, the rest is kept within −2.5 … 2.5,
// rounded to nearest (even on ties) and saturated.
inline int16_t fixOf(float v) {
  v = v == v ? v : 0;
  v = std::min(std::max(v, -2.5f), 2.5f);
  return static_cast<int16_t>(std::clamp(std::lrint(v * 16320.0f), -32768L, 32767L));
}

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

template <Blend B>
void overTexelsScalar(const uint8_t* t, float opacity, int16_t* acc, int n) {
  const bool whole = opacity >= 1;
  const int16_t o = fraction(opacity);
  for (int i = 0; i < n; ++i, t += 4, acc += 4) {
    if (t[3] == 0) {  // premultiplied: a clear texel adds nothing
      if constexpr (B == Blend::replace) std::memset(acc, 0, 8);
      continue;
    }
    int16_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = whole ? static_cast<int16_t>(t[c] << 6) : mulr(t[c] << 6, o);
    overPx<B>(s, acc);
  }
}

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
    const int16_t s[4] = {fixOf(c[i].b), fixOf(c[i].g), fixOf(c[i].r), fixOf(c[i].a)};
    overPx<B>(s, acc);
  }
}

void storeScalar(const int16_t* acc, uint8_t* out, int n) {
  for (int i = 0; i < 4 * n; ++i) out[i] = static_cast<uint8_t>(std::clamp(adds(acc[i], 32) >> 6, 0, 255));
}

#if PELLAVO_BLEND_X86
#define PELLAVO_AVX2 __attribute__((target("avx2")))

// Each pixel's alpha (lane 3 of four) in all four of its lanes.
PELLAVO_AVX2 inline __m256i alphas(__m256i v) {
  const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6, 7,
                                          14, 15, 14, 15, 14, 15, 14, 15);
  return _mm256_shuffle_epi8(v, spread);
}

// s over the four pixels at d, as overPx.
PELLAVO_AVX2 inline __m256i overAvx(__m256i s, __m256i d) {
  const __m256i one = _mm256_set1_epi16(kOne);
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
    if (_mm256_testz_si256(eight, alpha)) {
      if constexpr (B == Blend::replace) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16), zero);
      }
      continue;
    }
    for (int half = 0; half < 2; ++half, d += 16) {
      const __m256i texels = _mm256_cvtepu8_epi16(half == 0 ? _mm256_castsi256_si128(eight)
                                                             : _mm256_extracti128_si256(eight, 1));
      __m256i s = _mm256_slli_epi16(texels, 6);
      if (!whole) s = _mm256_mulhrs_epi16(s, o);
      // A clear texel must leave acc exactly as it is, whatever its colour bytes hold.
      const __m256i clear = _mm256_cmpeq_epi16(alphas(texels), zero);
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
  const bool flat = fraction(w) == 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    blendFour(a + 4 * i, b + 4 * i, wb, flat, whole, o, out + 4 * i);
    blendFour(a + 4 * i + 16, b + 4 * i + 16, wb, flat, whole, o, out + 4 * i + 16);
  }
  for (; i + 4 <= n; i += 4) blendFour(a + 4 * i, b + 4 * i, wb, flat, whole, o, out + 4 * i);
  blendRowsScalar(a + 4 * i, b + 4 * i, w, opacity, out + 4 * i, n - i);
}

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
    putAvx<B>(_mm256_permute4x64_epi64(s, _MM_SHUFFLE(3, 1, 2, 0)), acc + 4 * i);
  }
  overLerpScalar<B>(row, col + i, weights + 4 * i, acc + 4 * i, n - i);
}

// Two float pixels (R, G, B, A) as B, G, R, A integers in the row format, as fixOf.
PELLAVO_AVX2 inline __m256i fixAvx(const Px* two) {
  __m256 v = _mm256_permute_ps(_mm256_loadu_ps(&two->r), _MM_SHUFFLE(3, 0, 1, 2));
  v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));  // NaN → 0
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-2.5f)), _mm256_set1_ps(2.5f));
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

PELLAVO_AVX2 void storeAvx2(const int16_t* acc, uint8_t* out, int n) {
  const __m256i half = _mm256_set1_epi16(32);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a =
        _mm256_srai_epi16(_mm256_adds_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * i)), half), 6);
    const __m256i b = _mm256_srai_epi16(
        _mm256_adds_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * i + 16)), half), 6);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), bytes);
  }
  storeScalar(acc + 4 * i, out + 4 * i, n - i);
}

#undef PELLAVO_AVX2
#endif

}  // namespace

Isa effective(Isa isa) {
#if PELLAVO_BLEND_X86
  if (isa == Isa::avx2 && quadspans::supported(Isa::avx2)) return Isa::avx2;
#endif
  (void)isa;
  return Isa::scalar;
}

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
void overFloatsAt(const Px* c, int16_t* acc, int n, Isa isa) { PELLAVO_DISPATCH(overFloats, <B>, c, acc, n) }
}  // namespace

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

void toFloats(const int16_t* acc, Px* out, int n) {
  constexpr float k = 1.0f / kOne;
  for (int i = 0; i < n; ++i, acc += 4) out[i] = {acc[2] * k, acc[1] * k, acc[0] * k, acc[3] * k};
}

#undef PELLAVO_DISPATCH

}  // namespace pellavo::quadblend
