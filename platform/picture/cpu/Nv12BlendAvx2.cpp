// The AVX2 loop of an overlay blended over 4:2:0 planes (Nv12Rows.h), built
// with -mavx2 as part of the AVX2 object: intrinsics and the plain
// declarations of its header only.
//
// Eight pixel pairs a step: the same 32-bit sums as the portable loop. Its
// two divisions, by 255 and by 1020, truncate quotients whose numerators stay
// below 2^18; in single precision such a quotient is within 2^-15 of the true
// one, far nearer than any fraction n/255 or n/1020 comes to an integer, so
// truncating it gives the integer division's result to the bit.

#include "platform/picture/cpu/Nv12Rows.h"

#include <immintrin.h>

#include <cstring>

namespace pellavo::cpu {

namespace {

__m256i quotient(__m256i n, __m256 d) { return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), d)); }

// Eight 32-bit values, saturated to bytes as clampByte does, written at `out`.
void storeBytes(__m256i v, uint8_t* out) {
  const __m256i words = _mm256_packus_epi32(v, v);
  const __m256i bytes = _mm256_packus_epi16(words, words);
  const int low = _mm_cvtsi128_si32(_mm256_castsi256_si128(bytes));
  const int high = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
  std::memcpy(out, &low, 4);
  std::memcpy(out + 4, &high, 4);
}

__m256i loadBytes(const uint8_t* p) { return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }

}  // namespace

void blendNv12RowsAvx2(const Nv12Blend& rows, const Nv12Weights& e) {
  const __m256i zero = _mm256_setzero_si256(), bytes = _mm256_set1_epi32(0xff);
  const __m256 d255 = _mm256_set1_ps(255.0f), d1020 = _mm256_set1_ps(1020.0f);
  const __m256i black = _mm256_set1_epi32(rows.black), opaque = _mm256_set1_epi32(255);
  const __m256i yr = _mm256_set1_epi32(e.yr), yg = _mm256_set1_epi32(e.yg), yb = _mm256_set1_epi32(e.yb);
  const __m256i half = _mm256_set1_epi32(1 << 15), lumaRound = _mm256_set1_epi32(127);
  // Chroma lanes alternate Cb and Cr of one block.
  const __m256i wr = _mm256_setr_epi32(e.ur, e.vr, e.ur, e.vr, e.ur, e.vr, e.ur, e.vr);
  const __m256i wg = _mm256_setr_epi32(e.ug, e.vg, e.ug, e.vg, e.ug, e.vg, e.ug, e.vg);
  const __m256i wb = _mm256_setr_epi32(e.ub, e.vb, e.ub, e.vb, e.ub, e.vb, e.ub, e.vb);
  const __m256i blocksOf[2] = {_mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)};
  const __m256i grey = _mm256_set1_epi32(128), greyBelow = _mm256_set1_epi32(127);
  const __m256i up = _mm256_set1_epi32(510), down = _mm256_set1_epi32(-510);
  const __m256i full = _mm256_set1_epi32(1020), chromaRound = _mm256_set1_epi32(1 << 17);
  int i = 0;
  for (; i + 8 <= rows.pairs; i += 8) {
    const int x = 2 * i;
    // Sums of the eight 2 × 2 blocks, in the order the pairwise adds leave them: 0, 1, 4, 5, 2, 3, 6, 7.
    __m256i rs = zero, gs = zero, bs = zero, as = zero;
    for (int k = 0; k < 2; ++k) {
      __m256i r[2], g[2], b[2], a[2];
      for (int h = 0; h < 2; ++h) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.over[k] + 4 * (x + 8 * h)));
        a[h] = _mm256_srli_epi32(px, 24);
        const __m256i clear = _mm256_cmpeq_epi32(a[h], zero);
        b[h] = _mm256_andnot_si256(clear, _mm256_and_si256(px, bytes));
        g[h] = _mm256_andnot_si256(clear, _mm256_and_si256(_mm256_srli_epi32(px, 8), bytes));
        r[h] = _mm256_andnot_si256(clear, _mm256_and_si256(_mm256_srli_epi32(px, 16), bytes));
        uint8_t* y = rows.luma[k] + x + 8 * h;
        const __m256i was = loadBytes(y);
        const __m256i own = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(yr, r[h]), _mm256_mullo_epi32(yg, g[h])),
                             _mm256_add_epi32(_mm256_mullo_epi32(yb, b[h]), half)),
            16);
        const __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(was, black), _mm256_sub_epi32(opaque, a[h])),
                                           lumaRound);
        const __m256i v = _mm256_add_epi32(_mm256_add_epi32(black, quotient(n, d255)), own);
        storeBytes(_mm256_blendv_epi8(v, was, clear), y);
      }
      rs = _mm256_add_epi32(rs, _mm256_hadd_epi32(r[0], r[1]));
      gs = _mm256_add_epi32(gs, _mm256_hadd_epi32(g[0], g[1]));
      bs = _mm256_add_epi32(bs, _mm256_hadd_epi32(b[0], b[1]));
      as = _mm256_add_epi32(as, _mm256_hadd_epi32(a[0], a[1]));
    }
    constexpr int kInOrder = _MM_SHUFFLE(3, 1, 2, 0);
    rs = _mm256_permute4x64_epi64(rs, kInOrder);
    gs = _mm256_permute4x64_epi64(gs, kInOrder);
    bs = _mm256_permute4x64_epi64(bs, kInOrder);
    as = _mm256_permute4x64_epi64(as, kInOrder);
    for (int h = 0; h < 2; ++h) {
      const __m256i R = _mm256_permutevar8x32_epi32(rs, blocksOf[h]), G = _mm256_permutevar8x32_epi32(gs, blocksOf[h]);
      const __m256i B = _mm256_permutevar8x32_epi32(bs, blocksOf[h]), A = _mm256_permutevar8x32_epi32(as, blocksOf[h]);
      const __m256i own = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(wr, R), _mm256_mullo_epi32(wg, G)),
                                           _mm256_mullo_epi32(wb, B));
      const __m256i mine = _mm256_srai_epi32(_mm256_add_epi32(own, chromaRound), 18);
      uint8_t* c = rows.chroma + x + 8 * h;
      const __m256i was = loadBytes(c);
      const __m256i bias = _mm256_blendv_epi8(down, up, _mm256_cmpgt_epi32(was, greyBelow));
      const __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(was, grey), _mm256_sub_epi32(full, A)), bias);
      const __m256i v = _mm256_add_epi32(_mm256_add_epi32(grey, quotient(n, d1020)), mine);
      storeBytes(_mm256_blendv_epi8(v, was, _mm256_cmpeq_epi32(A, zero)), c);
    }
  }
  blendNv12RowsTail(rows, e, i);
}

}  // namespace pellavo::cpu
