/*
 * Composes runs of pixels in premultiplied float R, G, B, A and writes them out as B, G, R, A
 * bytes. Each operation has a plain version and, on x86, SSE2 and AVX2 versions that process whole
 * groups and pass the leftover pixels to a narrower one. The public functions turn the blend mode
 * into a template argument and PELLAVO_DISPATCH picks the version for the given Isa. blendRows()
 * and blendBytes() mix two source rows vertically, in the form that overLerp() and overYuv() then
 * sample horizontally; store() comes last. VideoTransfer supplies the shared colour curve for YUV.
 */
#include "engine/compositor/QuadSpans.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// Where this is not defined, #if reads it as 0, so other processors compile the plain versions
// only.
#define PELLAVO_SPANS_X86 1
#include <immintrin.h>
#endif

namespace pellavo::quadspans {

namespace {

// Source-over for premultiplied colour: half-clear red {0.5, 0, 0, 0.5} over opaque blue {0, 0, 1,
// 1} leaves k = 0.5 and gives {0.5, 0, 0.5, 1}. The mode is a template argument, so the loops
// carry no branch for it.
template <Blend B>
inline void overPx(const Px& c, Px& d) {
  if constexpr (B == Blend::replace) {
    d = c;
  } else {
    const float k = 1 - c.a;
    d = {c.r + d.r * k, c.g + d.g * k, c.b + d.b * k, c.a + d.a * k};
  }
}

// Clamps before converting, since casting a float outside the byte's range is undefined. Adding
// 0.5 makes the truncation round: 0.5 becomes 127.5 + 0.5 = 128.
inline uint8_t toByte(float v) {
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Plain versions: the reference every SIMD version must equal.

template <Blend B>
void overColorScalar(const Px& c, Px* acc, int n) {
  for (int i = 0; i < n; ++i) overPx<B>(c, acc[i]);
}

// k must bring the bytes to 0…1 as well as carry any fading, because overPx() computes 1 - alpha:
// with k = 1 / 255 a byte of 255 becomes 1.
template <Blend B>
void overTexelsScalar(const uint8_t* t, float k, Px* acc, int n) {
  for (int i = 0; i < n; ++i, t += 4) {
    if (t[3] == 0) {  // premultiplied: a clear texel adds nothing
      // Under replace the old pixel may not show through, so a clear texel still has to be
      // written.
      if constexpr (B == Blend::replace) acc[i] = Px{};
      continue;
    }
    overPx<B>({t[2] * k, t[1] * k, t[0] * k, t[3] * k}, acc[i]);
  }
}

// Mixes two rows with weights wa and wb while reordering B, G, R, A into R, G, B, A. The weights
// are applied as given, so the scale of the result is whatever they add up to.
void blendRowsScalar(const uint8_t* a, const uint8_t* b, float wa, float wb, Px* out, int n) {
  for (int i = 0; i < n; ++i, a += 4, b += 4)
    out[i] = {a[2] * wa + b[2] * wb, a[1] * wa + b[1] * wb, a[0] * wa + b[0] * wb, a[3] * wa + b[3] * wb};
}

// Samples between row[col[i]] and its right neighbour, so row needs one valid entry past the
// largest column, even where the weight is 0.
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

// The offset is taken off in byte units, before scaling: two bytes of 235 with weights of 0.5,
// offset 16 and scale 1 / 219 give (235 - 16) / 219 = 1.
void blendBytesScalar(const uint8_t* a, const uint8_t* b, float wa, float wb, float offset, float scale, float* out,
                      int n) {
  for (int i = 0; i < n; ++i) out[i] = ((a[i] * wa + b[i] * wb) - offset) * scale;
}

// Chroma is interleaved, hence the doubled column: c[0] and c[1] are Cb and Cr of the left sample,
// c[2] and c[3] those of the right. Luma and chroma each have their own columns and weights, as
// their resolutions differ.
template <Blend B>
void overYuvScalar(const YuvRow& s, Px* acc, int n) {
  const VideoTransfer& transfer = VideoTransfer::shared();
  const float o = s.opacity;
  for (int i = 0; i < n; ++i) {
    const float* l = s.luma + s.lumaColumns[i];
    const float Y = l[0] + (l[1] - l[0]) * s.lumaWeights[i];
    const float* c = s.chroma + 2 * s.chromaColumns[i];
    const float t = s.chromaWeights[i];
    const float Cb = c[0] + (c[2] - c[0]) * t, Cr = c[1] + (c[3] - c[1]) * t;
    // The curve is not linear, so opacity is multiplied in after it. Alpha is the opacity itself,
    // which leaves the pixel premultiplied.
    overPx<B>({transfer(Y + s.rCr * Cr) * o, transfer(Y - s.gCb * Cb - s.gCr * Cr) * o, transfer(Y + s.bCb * Cb) * o, o},
              acc[i]);
  }
}

#if PELLAVO_SPANS_X86

// SSE2: one pixel per four-lane vector.

template <Blend B>
inline __m128 overSse(__m128 c, const float* d) {
  // Replace returns before touching d, so the old pixel is not even loaded.
  if constexpr (B == Blend::replace) return c;
  // Copies the alpha lane into all four, so colour and alpha fade by the same factor.
  const __m128 k = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3)));
  return _mm_add_ps(c, _mm_mul_ps(_mm_loadu_ps(d), k));
}

// Four bytes B, G, R, A as floats R, G, B, A.
inline __m128 texelSse(const uint8_t* t) {
  // memcpy reads four bytes at any alignment without breaking the aliasing rules.
  int32_t bits;
  std::memcpy(&bits, t, 4);
  const __m128i zero = _mm_setzero_si128();
  // SSE2 has no direct byte-to-int widening, so zeros are interleaved twice: bytes to 16 bits,
  // then to 32.
  const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
  const __m128 f = _mm_cvtepi32_ps(v);
  return _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2));
}

template <Blend B>
void overColorSse2(const Px& c, Px* acc, int n) {
  // Loads four floats starting at r, which relies on Px being exactly r, g, b, a in a row without
  // padding.
  const __m128 v = _mm_loadu_ps(&c.r);
  for (int i = 0; i < n; ++i) _mm_storeu_ps(&acc[i].r, overSse<B>(v, &acc[i].r));
}

template <Blend B>
void overTexelsSse2(const uint8_t* t, float k, Px* acc, int n) {
  const __m128 kk = _mm_set1_ps(k);
  // Alpha is the fourth byte in memory and so the top byte of a little-endian 32-bit lane.
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4 * i));
    const __m128i a = _mm_and_si128(four, alpha);
    // The mask has one bit per byte, four per texel, so bit 4 * j speaks for texel j: if only
    // texel 2 is clear the mask is 0x0f00 and bit 8 is set.
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128()));
    for (int j = 0; j < 4; ++j) {
      float* d = &acc[i + j].r;
      if (clear & (1 << (4 * j))) {
        if constexpr (B == Blend::replace) _mm_storeu_ps(d, _mm_setzero_ps());
        continue;
      }
      _mm_storeu_ps(d, overSse<B>(_mm_mul_ps(texelSse(t + 4 * (i + j)), kk), d));
    }
  }
  // At most three texels are left; the plain version takes them from where the vector loop
  // stopped.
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
    const __m128 c = _mm_add_ps(l, _mm_mul_ps(_mm_sub_ps(r, l), _mm_set1_ps(w[i])));
    _mm_storeu_ps(&acc[i].r, overSse<B>(c, &acc[i].r));
  }
}

inline __m128i bytesSse(const Px& c) {
  __m128 v = _mm_loadu_ps(&c.r);
  v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));  // B, G, R, A
  // Truncation after adding 0.5 rounds as toByte() does; the clipping is left to the packs in
  // storeSse2().
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// Saturating packs clip exactly as toByte does: below 0 → 0, above 255 → 255.
void storeSse2(const Px* acc, uint8_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_packs_epi32(bytesSse(acc[i]), bytesSse(acc[i + 1]));
    const __m128i b = _mm_packs_epi32(bytesSse(acc[i + 2]), bytesSse(acc[i + 3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(a, b));
  }
  storeScalar(acc + i, out + 4 * i, n - i);
}

void blendBytesSse2(const uint8_t* a, const uint8_t* b, float wa, float wb, float offset, float scale, float* out,
                    int n) {
  const __m128 ka = _mm_set1_ps(wa), kb = _mm_set1_ps(wb), off = _mm_set1_ps(offset), k = _mm_set1_ps(scale);
  const __m128i zero = _mm_setzero_si128();
  // Unlike texelSse(), this widens four neighbouring samples of one plane and keeps their order.
  auto four = [&](const uint8_t* p) {
    int32_t bits;
    std::memcpy(&bits, p, 4);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero));
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_add_ps(_mm_mul_ps(four(a + i), ka), _mm_mul_ps(four(b + i), kb));
    _mm_storeu_ps(out + i, _mm_mul_ps(_mm_sub_ps(v, off), k));
  }
  blendBytesScalar(a + i, b + i, wa, wb, offset, scale, out + i, n - i);
}

// The transfer of four values; lanes outside the table go through the plain
// version, which computes them exactly.
inline __m128 transferSse(const VideoTransfer& transfer, __m128 x) {
  // f is the position in the table, the inverse of the constructor's kLow + i / kSteps.
  const __m128 f = _mm_mul_ps(_mm_sub_ps(x, _mm_set1_ps(VideoTransfer::kLow)), _mm_set1_ps(float(VideoTransfer::kSteps)));
  // The upper limit is kCount - 1 rather than kCount because the entry after idx is read too. A
  // NaN fails both comparisons and so never becomes an index.
  const __m128 inside = _mm_and_ps(_mm_cmpge_ps(f, _mm_setzero_ps()), _mm_cmplt_ps(f, _mm_set1_ps(float(VideoTransfer::kCount - 1))));
  alignas(16) float v[4];
  // A single lane outside sends all four through the plain version.
  if (_mm_movemask_ps(inside) != 0xf) {
    _mm_store_ps(v, x);
    for (float& e : v) e = transfer(e);
    return _mm_load_ps(v);
  }
  const __m128i idx = _mm_cvttps_epi32(f);
  const __m128 t = _mm_sub_ps(f, _mm_cvtepi32_ps(idx));
  // SSE2 has no gather, so the indices are spilled to memory and the entries fetched one at a
  // time.
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), idx);
  const float* table = transfer.table();
  const __m128 lo = _mm_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
  const __m128 hi = _mm_setr_ps(table[at[0] + 1], table[at[1] + 1], table[at[2] + 1], table[at[3] + 1]);
  return _mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), t));
}

template <Blend B>
void overYuvSse2(const YuvRow& s, Px* acc, int n) {
  const VideoTransfer& transfer = VideoTransfer::shared();
  const __m128 o = _mm_set1_ps(s.opacity);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const int* lc = s.lumaColumns + i;
    const float* L = s.luma;
    const __m128 l = _mm_setr_ps(L[lc[0]], L[lc[1]], L[lc[2]], L[lc[3]]);
    const __m128 r = _mm_setr_ps(L[lc[0] + 1], L[lc[1] + 1], L[lc[2] + 1], L[lc[3] + 1]);
    const __m128 Y = _mm_add_ps(l, _mm_mul_ps(_mm_sub_ps(r, l), _mm_loadu_ps(s.lumaWeights + i)));
    const float* c[4];
    for (int j = 0; j < 4; ++j) c[j] = s.chroma + 2 * s.chromaColumns[i + j];
    const __m128 cb0 = _mm_setr_ps(c[0][0], c[1][0], c[2][0], c[3][0]);
    const __m128 cr0 = _mm_setr_ps(c[0][1], c[1][1], c[2][1], c[3][1]);
    const __m128 cb1 = _mm_setr_ps(c[0][2], c[1][2], c[2][2], c[3][2]);
    const __m128 cr1 = _mm_setr_ps(c[0][3], c[1][3], c[2][3], c[3][3]);
    const __m128 t = _mm_loadu_ps(s.chromaWeights + i);
    const __m128 Cb = _mm_add_ps(cb0, _mm_mul_ps(_mm_sub_ps(cb1, cb0), t));
    const __m128 Cr = _mm_add_ps(cr0, _mm_mul_ps(_mm_sub_ps(cr1, cr0), t));
    __m128 R = _mm_add_ps(Y, _mm_mul_ps(_mm_set1_ps(s.rCr), Cr));
    // Subtracts in the same order as the plain version; float arithmetic is not associative, so
    // regrouping could change the last bit.
    __m128 G = _mm_sub_ps(_mm_sub_ps(Y, _mm_mul_ps(_mm_set1_ps(s.gCb), Cb)), _mm_mul_ps(_mm_set1_ps(s.gCr), Cr));
    __m128 Bl = _mm_add_ps(Y, _mm_mul_ps(_mm_set1_ps(s.bCb), Cb));
    R = _mm_mul_ps(transferSse(transfer, R), o);
    G = _mm_mul_ps(transferSse(transfer, G), o);
    Bl = _mm_mul_ps(transferSse(transfer, Bl), o);
    // The transpose overwrites its arguments, so it gets a copy and o stays whole for the next
    // group.
    __m128 A = o;
    _MM_TRANSPOSE4_PS(R, G, Bl, A);  // now one pixel per vector
    const __m128 px[4] = {R, G, Bl, A};
    for (int j = 0; j < 4; ++j) _mm_storeu_ps(&acc[i + j].r, overSse<B>(px[j], &acc[i + j].r));
  }
  // Only the columns and weights move on by i. The luma and chroma bases stay, since the columns
  // count from the start of the row.
  overYuvScalar<B>({s.luma, s.chroma, s.lumaColumns + i, s.lumaWeights + i, s.chromaColumns + i, s.chromaWeights + i,
                    s.rCr, s.gCb, s.gCr, s.bCb, s.opacity},
                   acc + i, n - i);
}

// AVX2: two pixels per eight-lane vector.
#define PELLAVO_AVX2 __attribute__((target("avx2")))

// Works like overSse() on two pixels. The permute stays within each 128-bit half, so each pixel is
// faded by its own alpha.
template <Blend B>
PELLAVO_AVX2 inline __m256 overAvx(__m256 c, const float* d) {
  if constexpr (B == Blend::replace) return c;
  const __m256 k = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_permute_ps(c, _MM_SHUFFLE(3, 3, 3, 3)));
  // Multiply and add stay separate: a fused multiply-add rounds once instead of twice and could
  // differ from the plain version.
  return _mm256_add_ps(c, _mm256_mul_ps(_mm256_loadu_ps(d), k));
}

// Two texels (eight bytes B, G, R, A) as floats R, G, B, A.
// Eight bytes as floats.
PELLAVO_AVX2 inline __m256 eight(const uint8_t* p) {
  // Loads exactly eight bytes, so the read does not run past the group being converted.
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

PELLAVO_AVX2 inline __m256 texelsAvx(const uint8_t* t) { return _mm256_permute_ps(eight(t), _MM_SHUFFLE(3, 0, 1, 2)); }

template <Blend B>
PELLAVO_AVX2 void overColorAvx2(const Px& c, Px* acc, int n) {
  const __m256 v = _mm256_castps128_ps256(_mm_loadu_ps(&c.r));
  // The cast above leaves the upper half undefined; inserting the colour there fills it before
  // use.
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
    // True only when all eight alpha bytes are zero, which skips a fully clear group with one
    // test.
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
      // A masked pixel is zero in every lane, so its k is 1 and acc gets its old value back. Under
      // replace the zeros are what gets written, matching the plain version.
      _mm256_storeu_ps(d, overAvx<B>(_mm256_and_ps(c, opaque), d));
    }
  }
  overTexelsScalar<B>(t + 4 * i, k, acc + i, n - i);
}

PELLAVO_AVX2 void blendRowsAvx2(const uint8_t* a, const uint8_t* b, float wa, float wb, Px* out, int n) {
  const __m256 ka = _mm256_set1_ps(wa), kb = _mm256_set1_ps(wb);
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    // Blended in B, G, R, A order and reordered once: lane for lane the same floats.
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(eight(a + 4 * i), ka), _mm256_mul_ps(eight(b + 4 * i), kb));
    _mm256_storeu_ps(&out[i].r, _mm256_permute_ps(v, _MM_SHUFFLE(3, 0, 1, 2)));
  }
  blendRowsScalar(a + 4 * i, b + 4 * i, wa, wb, out + i, n - i);
}

template <Blend B>
PELLAVO_AVX2 void overLerpAvx2(const Px* row, const int* col, const float* w, Px* acc, int n) {
  const float* base = &row[0].r;
  // Repeats the first weight over the four lanes of pixel i and the second over those of pixel i +
  // 1.
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    // The left and right samples are neighbours in memory, so one eight-float load fetches both.
    const __m256 p = _mm256_loadu_ps(base + 4 * col[i]);      // left and right of pixel i
    const __m256 q = _mm256_loadu_ps(base + 4 * col[i + 1]);  // and of pixel i + 1
    // 0x20 joins the two low halves, the left samples; 0x31 joins the high halves, the right ones.
    const __m256 l = _mm256_permute2f128_ps(p, q, 0x20);
    const __m256 r = _mm256_permute2f128_ps(p, q, 0x31);
    // Loads just the two weights in use, so the last group does not read past the end of w.
    const __m128 two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + i)));
    const __m256 t = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(two), spread);
    const __m256 c = _mm256_add_ps(l, _mm256_mul_ps(_mm256_sub_ps(r, l), t));
    float* d = &acc[i].r;
    _mm256_storeu_ps(d, overAvx<B>(c, d));
  }
  overLerpScalar<B>(row, col + i, w + i, acc + i, n - i);
}

PELLAVO_AVX2 void blendBytesAvx2(const uint8_t* a, const uint8_t* b, float wa, float wb, float offset, float scale,
                                float* out, int n) {
  const __m256 ka = _mm256_set1_ps(wa), kb = _mm256_set1_ps(wb), off = _mm256_set1_ps(offset), k = _mm256_set1_ps(scale);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(eight(a + i), ka), _mm256_mul_ps(eight(b + i), kb));
    _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_sub_ps(v, off), k));
  }
  blendBytesScalar(a + i, b + i, wa, wb, offset, scale, out + i, n - i);
}

// The same steps as transferSse(), with gathers for the table reads. One lane outside the table
// sends all eight through the plain version.
PELLAVO_AVX2 inline __m256 transferAvx(const VideoTransfer& transfer, __m256 x) {
  const __m256 f =
      _mm256_mul_ps(_mm256_sub_ps(x, _mm256_set1_ps(VideoTransfer::kLow)), _mm256_set1_ps(float(VideoTransfer::kSteps)));
  const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_GE_OQ),
                                      _mm256_cmp_ps(f, _mm256_set1_ps(float(VideoTransfer::kCount - 1)), _CMP_LT_OQ));
  if (_mm256_movemask_ps(inside) != 0xff) {
    alignas(32) float v[8];
    _mm256_store_ps(v, x);
    for (float& e : v) e = transfer(e);
    return _mm256_load_ps(v);
  }
  const __m256i idx = _mm256_cvttps_epi32(f);
  const __m256 t = _mm256_sub_ps(f, _mm256_cvtepi32_ps(idx));
  // The scale of 4 is the size of a float in bytes, so idx counts entries.
  const __m256 lo = _mm256_i32gather_ps(transfer.table(), idx, 4);
  const __m256 hi = _mm256_i32gather_ps(transfer.table() + 1, idx, 4);
  return _mm256_add_ps(lo, _mm256_mul_ps(_mm256_sub_ps(hi, lo), t));
}

// Lanes of a 16-float window (lo, hi) by index 0…15.
PELLAVO_AVX2 inline __m256 pick(__m256 lo, __m256 hi, __m256i at) {
  const __m256 a = _mm256_permutevar8x32_ps(lo, at);  // reads the low three bits
  const __m256 b = _mm256_permutevar8x32_ps(hi, at);
  // Index 10 has the low bits 2; being above 7 it takes lane 2 of hi, which is entry 8 + 2 of the
  // window.
  return _mm256_blendv_ps(a, b, _mm256_castsi256_ps(_mm256_cmpgt_epi32(at, _mm256_set1_epi32(7))));
}

// v[at + k] for the eight offsets `at` (k = 0 … count − 1). Columns of
// pictures drawn at half their size or more lie close together: read them
// from two loads and permutes, which are much cheaper than gathers.
template <int count>
PELLAVO_AVX2 inline void lookUp(const float* v, __m256i at, int lowest, int highest, __m256* out) {
  // Tests whether the last float needed fits a window of 16 starting at lowest: with count 2 and
  // lowest 100, a highest of 114 gives 114 + 1 - 100 = 15 and fits, while 115 goes to the gathers.
  // The loads read the whole window even when the columns need less, so v must be readable up to
  // lowest + 15.
  if (highest + count - 1 - lowest <= 15) {
    const __m256 lo = _mm256_loadu_ps(v + lowest), hi = _mm256_loadu_ps(v + lowest + 8);
    const __m256i rel = _mm256_sub_epi32(at, _mm256_set1_epi32(lowest));
    for (int k = 0; k < count; ++k) out[k] = pick(lo, hi, _mm256_add_epi32(rel, _mm256_set1_epi32(k)));
  } else {
    for (int k = 0; k < count; ++k) out[k] = _mm256_i32gather_ps(v + k, at, 4);
  }
}

template <Blend B>
PELLAVO_AVX2 void overYuvAvx2(const YuvRow& s, Px* acc, int n) {
  const VideoTransfer& transfer = VideoTransfer::shared();
  const __m256 o = _mm256_set1_ps(s.opacity);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    // Columns grow from left to right, so the first and last lane bound them.
    const __m256i lc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.lumaColumns + i));
    __m256 y2[2];
    // Depends on the columns not decreasing: a lane below the first would give a negative offset
    // in lookUp() and pick a wrong sample.
    lookUp<2>(s.luma, lc, s.lumaColumns[i], s.lumaColumns[i + 7], y2);
    const __m256 l = y2[0], r = y2[1];
    const __m256 Y = _mm256_add_ps(l, _mm256_mul_ps(_mm256_sub_ps(r, l), _mm256_loadu_ps(s.lumaWeights + i)));
    const __m256i cc =
        _mm256_slli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.chromaColumns + i)), 1);
    __m256 c4[4];
    // Both bounds are doubled like cc, since each chroma column is a Cb, Cr pair. The four results
    // are Cb and Cr of the left sample, then of the right.
    lookUp<4>(s.chroma, cc, 2 * s.chromaColumns[i], 2 * s.chromaColumns[i + 7], c4);
    const __m256 cb0 = c4[0], cr0 = c4[1], cb1 = c4[2], cr1 = c4[3];
    const __m256 t = _mm256_loadu_ps(s.chromaWeights + i);
    const __m256 Cb = _mm256_add_ps(cb0, _mm256_mul_ps(_mm256_sub_ps(cb1, cb0), t));
    const __m256 Cr = _mm256_add_ps(cr0, _mm256_mul_ps(_mm256_sub_ps(cr1, cr0), t));
    const __m256 R = _mm256_add_ps(Y, _mm256_mul_ps(_mm256_set1_ps(s.rCr), Cr));
    const __m256 G = _mm256_sub_ps(_mm256_sub_ps(Y, _mm256_mul_ps(_mm256_set1_ps(s.gCb), Cb)),
                                   _mm256_mul_ps(_mm256_set1_ps(s.gCr), Cr));
    const __m256 Bl = _mm256_add_ps(Y, _mm256_mul_ps(_mm256_set1_ps(s.bCb), Cb));
    const __m256 r8 = _mm256_mul_ps(transferAvx(transfer, R), o);
    const __m256 g8 = _mm256_mul_ps(transferAvx(transfer, G), o);
    const __m256 b8 = _mm256_mul_ps(transferAvx(transfer, Bl), o);
    // Eight pixels of R, G, B, A lanes into pixel order: pairs (0 4), (1 5), (2 6), (3 7), then halves swapped.
    const __m256 rg0 = _mm256_unpacklo_ps(r8, g8), ba0 = _mm256_unpacklo_ps(b8, o);
    const __m256 rg1 = _mm256_unpackhi_ps(r8, g8), ba1 = _mm256_unpackhi_ps(b8, o);
    const __m256 p04 = _mm256_shuffle_ps(rg0, ba0, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 p15 = _mm256_shuffle_ps(rg0, ba0, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 p26 = _mm256_shuffle_ps(rg1, ba1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 p37 = _mm256_shuffle_ps(rg1, ba1, _MM_SHUFFLE(3, 2, 3, 2));
    // The low halves give pixels 0 1 and 2 3, the high halves 4 5 and 6 7, so the four stores
    // below run in memory order.
    const __m256 pairs[4] = {_mm256_permute2f128_ps(p04, p15, 0x20), _mm256_permute2f128_ps(p26, p37, 0x20),
                             _mm256_permute2f128_ps(p04, p15, 0x31), _mm256_permute2f128_ps(p26, p37, 0x31)};
    for (int j = 0; j < 4; ++j) {
      float* d = &acc[i + 2 * j].r;
      _mm256_storeu_ps(d, overAvx<B>(pairs[j], d));
    }
  }
  overYuvScalar<B>({s.luma, s.chroma, s.lumaColumns + i, s.lumaWeights + i, s.chromaColumns + i, s.chromaWeights + i,
                    s.rCr, s.gCb, s.gCr, s.bCb, s.opacity},
                   acc + i, n - i);
}

// Two pixels as R, G, B, A integers.
PELLAVO_AVX2 inline __m256i bytesAvx(const Px* two) {
  const __m256 v = _mm256_loadu_ps(&two->r);
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

PELLAVO_AVX2 void storeAvx2(const Px* acc, uint8_t* out, int n) {
  // The packs work within each 128-bit half: pixels come out as 0 2 4 6 | 1 3 5 7,
  // each R, G, B, A; one byte shuffle makes them B, G, R, A.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i bgra = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9,
                                        8, 11, 14, 13, 12, 15);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_packs_epi32(bytesAvx(acc + i), bytesAvx(acc + i + 2));
    const __m256i b = _mm256_packs_epi32(bytesAvx(acc + i + 4), bytesAvx(acc + i + 6));
    const __m256i packed = _mm256_shuffle_epi8(_mm256_packus_epi16(a, b), bgra);
    const __m256i bytes = _mm256_permutevar8x32_epi32(packed, order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), bytes);
  }
  // Up to seven pixels remain; the SSE2 version stores four of them at once if it can and passes
  // the rest to the plain one.
  storeSse2(acc + i, out + 4 * i, n - i);
}

#undef PELLAVO_AVX2
#endif

}  // namespace

// Asks the running processor, not the build settings, as the AVX2 code is compiled in through a
// function attribute. On other architectures only the plain version is reported.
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

// Tries the widest set first and keeps the answer for the life of the process.
Isa best() {
  static const Isa isa = supported(Isa::avx2) ? Isa::avx2 : supported(Isa::sse2) ? Isa::sse2 : Isa::scalar;
  return isa;
}

#if PELLAVO_SPANS_X86
// Pastes the suffix onto name, and T supplies the template arguments or nothing: overColor with
// <B> becomes overColorAvx2 <B>(...). It expects a variable called isa and returns from the
// enclosing function, so it has to be the last thing in the body. It does not check support: an
// Isa the processor lacks would run illegal instructions, so pass best() or one that supported()
// accepts.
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
// The cast to void only keeps the unused parameter from raising a warning.
#define PELLAVO_DISPATCH(name, T, ...) \
  (void)isa;                           \
  return name##Scalar T(__VA_ARGS__);
#endif

namespace {
// The blend mode must be known at compile time here, so the public functions choose between two
// instances of these helpers.
template <Blend B>
void overColorAt(const Px& c, Px* acc, int n, Isa isa) { PELLAVO_DISPATCH(overColor, <B>, c, acc, n) }
template <Blend B>
void overTexelsAt(const uint8_t* bgra, float k, Px* acc, int n, Isa isa) { PELLAVO_DISPATCH(overTexels, <B>, bgra, k, acc, n) }
template <Blend B>
void overLerpAt(const Px* row, const int* col, const float* w, Px* acc, int n, Isa isa) {
  PELLAVO_DISPATCH(overLerp, <B>, row, col, w, acc, n)
}
}  // namespace

// The mode is decided once per run of pixels, not per pixel. Anything other than over counts as
// replace.
void overColor(const Px& c, Px* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overColorAt<Blend::over>(c, acc, n, isa) : overColorAt<Blend::replace>(c, acc, n, isa);
}
void overTexels(const uint8_t* bgra, float k, Px* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overTexelsAt<Blend::over>(bgra, k, acc, n, isa)
                       : overTexelsAt<Blend::replace>(bgra, k, acc, n, isa);
}
void blendRows(const uint8_t* a, const uint8_t* b, float wa, float wb, Px* out, int n, Isa isa) {
  // The second argument is left empty because this function has no blend mode and thus no template
  // arguments.
  PELLAVO_DISPATCH(blendRows, , a, b, wa, wb, out, n)
}
void overLerp(const Px* row, const int* col, const float* w, Px* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overLerpAt<Blend::over>(row, col, w, acc, n, isa)
                       : overLerpAt<Blend::replace>(row, col, w, acc, n, isa);
}
void store(const Px* acc, uint8_t* out, int n, Isa isa) { PELLAVO_DISPATCH(store, , acc, out, n) }
void blendBytes(const uint8_t* a, const uint8_t* b, float wa, float wb, float offset, float scale, float* out, int n,
                Isa isa) {
  PELLAVO_DISPATCH(blendBytes, , a, b, wa, wb, offset, scale, out, n)
}
namespace {
template <Blend B>
void overYuvAt(const YuvRow& row, Px* acc, int n, Isa isa) { PELLAVO_DISPATCH(overYuv, <B>, row, acc, n) }
}  // namespace
void overYuv(const YuvRow& row, Px* acc, int n, Isa isa, Blend blend) {
  blend == Blend::over ? overYuvAt<Blend::over>(row, acc, n, isa) : overYuvAt<Blend::replace>(row, acc, n, isa);
}

// Samples the exact curve at kCount evenly spaced points from kLow, so reading between two entries
// costs a multiply and an add instead of two calls to pow.
VideoTransfer::VideoTransfer() {
  for (int i = 0; i < kCount; ++i) table_[i] = exact(kLow + float(i) / kSteps);
}

// Built on first use and constant afterwards, so threads can read it together; C++ guarantees that
// the static is initialised only once.
const VideoTransfer& VideoTransfer::shared() {
  static const VideoTransfer t;
  return t;
}

// Raises the value to 1.961 to get linear light, then applies the sRGB encoding: 0.5 becomes about
// 0.257 and then about 0.544, while 0 and 1 map to themselves. The power is taken of the magnitude
// and the sign put back, since pow of a negative number with a fractional exponent is NaN, and YUV
// conversion can give values below 0.
float VideoTransfer::exact(float x) {
  const float lin = std::copysign(std::pow(std::fabs(x), 1.961f), x);
  const float m = std::fabs(lin);
  // Near black sRGB is a straight line, which also keeps the -0.055 below from turning small
  // values negative.
  if (m <= 0.0031308f) return 12.92f * lin;
  return std::copysign(1.055f * std::pow(m, 1.0f / 2.4f) - 0.055f, lin);
}

#undef PELLAVO_DISPATCH

}  // namespace pellavo::quadspans
