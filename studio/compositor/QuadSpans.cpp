/*
 * Blends spans of premultiplied float pixels into an accumulator row and packs that row into BGRA
 * bytes, in scalar, SSE2 and AVX2 forms meant to give equal results. The public functions first
 * turn the blend mode into a template argument, where there is one, and then choose the form by
 * instruction set. blendRows mixes two texel rows vertically into floats, which overLerp can then
 * sample horizontally; store comes last. The caller must pass an instruction set that supported()
 * accepts, since the span functions do not check it.
 */
#include "studio/compositor/QuadSpans.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define PELLAVO_SPANS_X86 1
#include <immintrin.h>
#endif

namespace pellavo::quadspans {

namespace {

// The mode is a template argument so that the pixel loops carry no branch for it. Replace never
// reads the old destination.
template <Blend B>
inline void overPx(const Px& c, Px& d) {
  if constexpr (B == Blend::replace) {
    d = c;
  } else {
    const float k = 1 - c.a;
    d = {c.r + d.r * k, c.g + d.g * k, c.b + d.b * k, c.a + d.a * k};
  }
}

// Clips first, then rounds to nearest by adding a half before the cast: 0.5 becomes 127.5 + 0.5 =
// 128.
inline uint8_t toByte(float v) {
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Plain versions: the reference every SIMD version must equal.

template <Blend B>
void overColorScalar(const Px& c, Px* acc, int n) {
  for (int i = 0; i < n; ++i) overPx<B>(c, acc[i]);
}

// k multiplies raw bytes, so it has to contain the 1/255 as well as any opacity: at half opacity k
// is 0.5/255 and byte 255 becomes 0.5.
template <Blend B>
void overTexelsScalar(const uint8_t* t, float k, Px* acc, int n) {
  for (int i = 0; i < n; ++i, t += 4) {
    if (t[3] == 0) {  // premultiplied: a clear texel adds nothing
      if constexpr (B == Blend::replace) acc[i] = Px{};
      continue;
    }
    overPx<B>({t[2] * k, t[1] * k, t[0] * k, t[3] * k}, acc[i]);
  }
}

// The weights also apply to raw bytes. A row position a quarter of the way from a to b takes wa =
// 0.75/255 and wb = 0.25/255.
void blendRowsScalar(const uint8_t* a, const uint8_t* b, float wa, float wb, Px* out, int n) {
  for (int i = 0; i < n; ++i, a += 4, b += 4)
    out[i] = {a[2] * wa + b[2] * wb, a[1] * wa + b[1] * wb, a[0] * wa + b[0] * wb, a[3] * wa + b[3] * wb};
}

// Pixel col[i] + 1 is read even when the weight is 0, so row needs one more pixel after the
// largest column used.
template <Blend B>
void overLerpScalar(const Px* row, const int* col, const float* w, Px* acc, int n) {
  for (int i = 0; i < n; ++i) {
    const Px& l = row[col[i]];
    const Px& r = row[col[i] + 1];
    const float t = w[i];
    overPx<B>({l.r + (r.r - l.r) * t, l.g + (r.g - l.g) * t, l.b + (r.b - l.b) * t, l.a + (r.a - l.a) * t}, acc[i]);
  }
}

void storeScalar(const Px* acc, uint8_t* out, int n) {
  for (int i = 0; i < n; ++i, out += 4) {
    out[0] = toByte(acc[i].b);
    out[1] = toByte(acc[i].g);
    out[2] = toByte(acc[i].r);
    out[3] = toByte(acc[i].a);
  }
}

#if PELLAVO_SPANS_X86

// SSE2: one pixel per four-lane vector.

template <Blend B>
inline __m128 overSse(__m128 c, const float* d) {
  if constexpr (B == Blend::replace) return c;
  // Copies alpha into all four lanes, so one subtraction gives 1 - alpha for every channel.
  const __m128 k = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3)));
  return _mm_add_ps(c, _mm_mul_ps(_mm_loadu_ps(d), k));
}

// Four bytes B, G, R, A as floats R, G, B, A.
inline __m128 texelSse(const uint8_t* t) {
  // memcpy reads the four bytes without assuming alignment or breaking aliasing rules.
  int32_t bits;
  std::memcpy(&bits, t, 4);
  const __m128i zero = _mm_setzero_si128();
  // Interleaving with zeros twice widens bytes to 16 and then 32 bits; the shuffle below swaps
  // lanes 0 and 2 to turn B, G, R, A into R, G, B, A.
  const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
  const __m128 f = _mm_cvtepi32_ps(v);
  return _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2));
}

template <Blend B>
void overColorSse2(const Px& c, Px* acc, int n) {
  // Loads r, g, b and a at once, which depends on Px holding these four floats in this order
  // without gaps. The other vector loads and stores of Px rely on the same layout.
  const __m128 v = _mm_loadu_ps(&c.r);
  for (int i = 0; i < n; ++i) _mm_storeu_ps(&acc[i].r, overSse<B>(v, &acc[i].r));
}

template <Blend B>
void overTexelsSse2(const uint8_t* t, float k, Px* acc, int n) {
  const __m128 kk = _mm_set1_ps(k);
  // x86 is little-endian, so the top byte of each 32-bit texel is its fourth byte, alpha.
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4 * i));
    const __m128i a = _mm_and_si128(four, alpha);
    // A clear texel sets four equal mask bits, one per byte, so texel j is tested at bit 4 * j;
    // texel 2 owns bits 8 to 11.
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128()));
    for (int j = 0; j < 4; ++j) {
      float* d = &acc[i + j].r;
      if (clear & (1 << (4 * j))) {
        if constexpr (B == Blend::replace) _mm_storeu_ps(d, _mm_setzero_ps());
        // Skipping, as the scalar form does, keeps stray colour in a clear texel from being added
        // to acc.
        continue;
      }
      _mm_storeu_ps(d, overSse<B>(_mm_mul_ps(texelSse(t + 4 * (i + j)), kk), d));
    }
  }
  // The rest, at most three texels: for n = 10 the loop does eight and this does two.
  overTexelsScalar<B>(t + 4 * i, k, acc + i, n - i);
}

void blendRowsSse2(const uint8_t* a, const uint8_t* b, float wa, float wb, Px* out, int n) {
  const __m128 ka = _mm_set1_ps(wa), kb = _mm_set1_ps(wb);
  for (int i = 0; i < n; ++i)
    _mm_storeu_ps(&out[i].r, _mm_add_ps(_mm_mul_ps(texelSse(a + 4 * i), ka), _mm_mul_ps(texelSse(b + 4 * i), kb)));
}

template <Blend B>
void overLerpSse2(const Px* row, const int* col, const float* w, Px* acc, int n) {
  for (int i = 0; i < n; ++i) {
    const __m128 l = _mm_loadu_ps(&row[col[i]].r), r = _mm_loadu_ps(&row[col[i] + 1].r);
    // Same order of operations as the scalar lerp, so that rounding agrees; the form l * (1 - t) +
    // r * t could differ in the last bit.
    const __m128 c = _mm_add_ps(l, _mm_mul_ps(_mm_sub_ps(r, l), _mm_set1_ps(w[i])));
    _mm_storeu_ps(&acc[i].r, overSse<B>(c, &acc[i].r));
  }
}

inline __m128i bytesSse(const Px& c) {
  __m128 v = _mm_loadu_ps(&c.r);
  v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));  // B, G, R, A
  // The half is added before a truncating conversion, which rounds as toByte does.
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// Saturating packs clip exactly as toByte does: below 0 → 0, above 255 → 255.
void storeSse2(const Px* acc, uint8_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    // Values narrow from 32 to 16 bits with sign, then to unsigned bytes. A channel at 1.2 arrives
    // as 306 and leaves as 255; one at -0.3 arrives as -76 and leaves as 0.
    const __m128i a = _mm_packs_epi32(bytesSse(acc[i]), bytesSse(acc[i + 1]));
    const __m128i b = _mm_packs_epi32(bytesSse(acc[i + 2]), bytesSse(acc[i + 3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(a, b));
  }
  storeScalar(acc + i, out + 4 * i, n - i);
}

// AVX2: two pixels per eight-lane vector.
#define PELLAVO_AVX2 __attribute__((target("avx2")))

// The target attribute enables AVX2 per function, so the file needs no special build flag. Such
// functions may run only where supported(Isa::avx2) holds.
template <Blend B>
PELLAVO_AVX2 inline __m256 overAvx(__m256 c, const float* d) {
  if constexpr (B == Blend::replace) return c;
  // This permute works within each 128-bit half, so both pixels get their own alpha.
  const __m256 k = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_permute_ps(c, _MM_SHUFFLE(3, 3, 3, 3)));
  // Multiply and add stay separate as in overPx; a fused operation would round once instead of
  // twice and could drift from the scalar result.
  return _mm256_add_ps(c, _mm256_mul_ps(_mm256_loadu_ps(d), k));
}

// Two texels (eight bytes B, G, R, A) as floats R, G, B, A.
PELLAVO_AVX2 inline __m256 texelsAvx(const uint8_t* t) {
  // Reads exactly eight bytes, so the last pair of a row does not touch memory past its end.
  const __m256 f = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t))));
  return _mm256_permute_ps(f, _MM_SHUFFLE(3, 0, 1, 2));
}

template <Blend B>
PELLAVO_AVX2 void overColorAvx2(const Px& c, Px* acc, int n) {
  const __m256 v = _mm256_castps128_ps256(_mm_loadu_ps(&c.r));
  const __m256 cc = _mm256_insertf128_ps(v, _mm_loadu_ps(&c.r), 1);
  int i = 0;
  for (; i + 2 <= n; i += 2) _mm256_storeu_ps(&acc[i].r, overAvx<B>(cc, &acc[i].r));
  overColorScalar<B>(c, acc + i, n - i);
}

template <Blend B>
PELLAVO_AVX2 void overTexelsAvx2(const uint8_t* t, float k, Px* acc, int n) {
  const __m256 kk = _mm256_set1_ps(k);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 4 * i));
    // True when all eight alphas are 0: the whole block is skipped, or cleared when replacing.
    if (_mm256_testz_si256(eight, alpha)) {
      if constexpr (B == Blend::replace)
        for (int j = 0; j < 8; j += 2) _mm256_storeu_ps(&acc[i + j].r, _mm256_setzero_ps());
      continue;
    }
    for (int j = 0; j < 8; j += 2) {
      const __m256 c = _mm256_mul_ps(texelsAvx(t + 4 * (i + j)), kk);
      // A clear texel must leave acc exactly as it is, whatever its colour bytes hold.
      const __m256 opaque = _mm256_cmp_ps(_mm256_permute_ps(c, _MM_SHUFFLE(3, 3, 3, 3)), _mm256_setzero_ps(), _CMP_NEQ_OQ);
      float* d = &acc[i + j].r;
      // In a mixed block the mask zeroes clear texels entirely: blending over then adds 0 and
      // keeps d times 1, and replacing writes a clear pixel.
      _mm256_storeu_ps(d, overAvx<B>(_mm256_and_ps(c, opaque), d));
    }
  }
  overTexelsScalar<B>(t + 4 * i, k, acc + i, n - i);
}

PELLAVO_AVX2 void blendRowsAvx2(const uint8_t* a, const uint8_t* b, float wa, float wb, Px* out, int n) {
  const __m256 ka = _mm256_set1_ps(wa), kb = _mm256_set1_ps(wb);
  int i = 0;
  for (; i + 2 <= n; i += 2)
    _mm256_storeu_ps(&out[i].r,
                     _mm256_add_ps(_mm256_mul_ps(texelsAvx(a + 4 * i), ka), _mm256_mul_ps(texelsAvx(b + 4 * i), kb)));
  blendRowsScalar(a + 4 * i, b + 4 * i, wa, wb, out + i, n - i);
}

template <Blend B>
PELLAVO_AVX2 void overLerpAvx2(const Px* row, const int* col, const float* w, Px* acc, int n) {
  const float* base = &row[0].r;
  // Spreads two weights over eight lanes, the first over pixel i's four channels and the second
  // over those of pixel i + 1.
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    // Left and right neighbours are adjacent in row, so one eight-float load fetches both.
    const __m256 p = _mm256_loadu_ps(base + 4 * col[i]);      // left and right of pixel i
    const __m256 q = _mm256_loadu_ps(base + 4 * col[i + 1]);  // and of pixel i + 1
    // 0x20 joins the low halves, the two left neighbours; 0x31 below joins the high halves, the
    // two right ones.
    const __m256 l = _mm256_permute2f128_ps(p, q, 0x20);
    const __m256 r = _mm256_permute2f128_ps(p, q, 0x31);
    // Takes just two floats from w, so the last pair stays within the array.
    const __m128 two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + i)));
    const __m256 t = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(two), spread);
    const __m256 c = _mm256_add_ps(l, _mm256_mul_ps(_mm256_sub_ps(r, l), t));
    float* d = &acc[i].r;
    _mm256_storeu_ps(d, overAvx<B>(c, d));
  }
  overLerpScalar<B>(row, col + i, w + i, acc + i, n - i);
}

PELLAVO_AVX2 inline __m256i bytesAvx(const Px* two) {
  __m256 v = _mm256_loadu_ps(&two->r);
  v = _mm256_permute_ps(v, _MM_SHUFFLE(3, 0, 1, 2));  // B, G, R, A
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

PELLAVO_AVX2 void storeAvx2(const Px* acc, uint8_t* out, int n) {
  // The packs work within each 128-bit half: pixels come out as 0 2 4 6 | 1 3 5 7.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_packs_epi32(bytesAvx(acc + i), bytesAvx(acc + i + 2));
    const __m256i b = _mm256_packs_epi32(bytesAvx(acc + i + 4), bytesAvx(acc + i + 6));
    // Restores pixel order: slot 1 takes element 4, which holds pixel 1, and slot 2 takes element
    // 1, which holds pixel 2.
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), bytes);
  }
  // Up to seven pixels remain, and SSE2 passes its own rest on: n = 15 splits into 8, 4 and 3.
  storeSse2(acc + i, out + 4 * i, n - i);
}

#undef PELLAVO_AVX2
#endif

}  // namespace

// Asks the processor at run time on x86; elsewhere nothing but scalar is accepted.
bool supported(Isa isa) {
  switch (isa) {
    case Isa::scalar:
      return true;
#if PELLAVO_SPANS_X86
    case Isa::sse2:
      return __builtin_cpu_supports("sse2");
    case Isa::avx2:
      return __builtin_cpu_supports("avx2");
#else
    default:
      return false;
#endif
  }
  return false;
}

Isa best() {
  // Tries the widest set first and keeps the answer for the life of the process.
  static const Isa isa = supported(Isa::avx2) ? Isa::avx2 : supported(Isa::sse2) ? Isa::sse2 : Isa::scalar;
  return isa;
}

#if PELLAVO_SPANS_X86
// Pastes the suffix onto the name and returns from the enclosing function, which must have a
// parameter called isa. T carries the template arguments and stays empty for plain functions.
#define PELLAVO_DISPATCH(name, T, ...)  \
  switch (isa) {                        \
    case Isa::avx2:                     \
      return name##Avx2 T(__VA_ARGS__); \
    case Isa::sse2:                     \
      return name##Sse2 T(__VA_ARGS__); \
    case Isa::scalar:                   \
      return name##Scalar T(__VA_ARGS__); \
  }
#else
// Without x86 there is a single form, so isa is ignored; the cast to void avoids an unused
// parameter warning.
#define PELLAVO_DISPATCH(name, T, ...) \
  (void)isa;                           \
  return name##Scalar T(__VA_ARGS__);
#endif

namespace {
template <Blend B>
void overColorAt(const Px& c, Px* acc, int n, Isa isa) { PELLAVO_DISPATCH(overColor, <B>, c, acc, n) }
template <Blend B>
void overTexelsAt(const uint8_t* bgra, float k, Px* acc, int n, Isa isa) { PELLAVO_DISPATCH(overTexels, <B>, bgra, k, acc, n) }
template <Blend B>
void overLerpAt(const Px* row, const int* col, const float* w, Px* acc, int n, Isa isa) {
  PELLAVO_DISPATCH(overLerp, <B>, row, col, w, acc, n)
}
}  // namespace

// The mode is settled once per span, not per pixel; a value other than over counts as replace.
void overColor(const Px& c, Px* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overColorAt<Blend::over>(c, acc, n, isa) : overColorAt<Blend::replace>(c, acc, n, isa);
}
void overTexels(const uint8_t* bgra, float k, Px* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overTexelsAt<Blend::over>(bgra, k, acc, n, isa)
                       : overTexelsAt<Blend::replace>(bgra, k, acc, n, isa);
}
// Takes no blend mode because out is overwritten and its old content never read.
void blendRows(const uint8_t* a, const uint8_t* b, float wa, float wb, Px* out, int n, Isa isa) {
  PELLAVO_DISPATCH(blendRows, , a, b, wa, wb, out, n)
}
void overLerp(const Px* row, const int* col, const float* w, Px* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overLerpAt<Blend::over>(row, col, w, acc, n, isa)
                       : overLerpAt<Blend::replace>(row, col, w, acc, n, isa);
}
void store(const Px* acc, uint8_t* out, int n, Isa isa) { PELLAVO_DISPATCH(store, , acc, out, n) }

#undef PELLAVO_DISPATCH

}  // namespace pellavo::quadspans
