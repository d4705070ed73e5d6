// The AVX2 loop of the BGRA to NV12 conversion, built with -mavx2 as its own
// object. Only intrinsics and the plain declarations of Nv12Rows.h are used
// here: no inline library code, whose AVX2 copy could end up serving callers
// on machines without AVX2.
//
// The arithmetic is the portable loop's, in the same 32-bit integers:
// pmaddwd multiplies 16-bit pixels (or 2 × 2 sums) by 16-bit weights exactly.
// A weight too large for 16 bits is split in two halves applied to a
// duplicated channel: green for luma, blue for Cb, red for Cr.

#include "platform/picture/cpu/Nv12Rows.h"

#include <immintrin.h>

namespace pellavo::cpu {

namespace {

constexpr int kShift = 16;
constexpr int32_t kChromaRound = (128 << (kShift + 2)) + (1 << (kShift + 1));

bool fitsInt16(int32_t v) { return v >= -32768 && v <= 32767; }

// Four 16-bit weights per pixel (or pair), repeated across the register.
__m256i weights4(int32_t a, int32_t b, int32_t c, int32_t d) {
  const int64_t q = static_cast<int64_t>(static_cast<uint16_t>(a)) |
                    static_cast<int64_t>(static_cast<uint16_t>(b)) << 16 |
                    static_cast<int64_t>(static_cast<uint16_t>(c)) << 32 |
                    static_cast<int64_t>(static_cast<uint16_t>(d)) << 48;
  return _mm256_set1_epi64x(q);
}

struct Constants {
  __m256i lowPixels, highPixels;  // bytes of pixels 0-1 / 2-3 of each lane to words B G R G
  __m256i dupBlue, dupRed;        // pair sums B G R G to B G R B / B G R R
  __m256i interleave;             // U0 U1 V0 V1 to U0 V0 U1 V1 within each 4 bytes
  __m256i order;                  // dwords 0 4 1 5 2 6 3 7
  __m256i luma, cb, cr;           // weights
  __m256i lumaOffset, chromaRound;
};

Constants constantsFor(const Nv12Weights& w) {
  Constants k;
  k.lowPixels = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 1, -1, 4, -1, 5, -1, 6, -1, 5, -1,  //
                                 0, -1, 1, -1, 2, -1, 1, -1, 4, -1, 5, -1, 6, -1, 5, -1);
  k.highPixels = _mm256_setr_epi8(8, -1, 9, -1, 10, -1, 9, -1, 12, -1, 13, -1, 14, -1, 13, -1,  //
                                  8, -1, 9, -1, 10, -1, 9, -1, 12, -1, 13, -1, 14, -1, 13, -1);
  k.dupBlue = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 0, 1, 8, 9, 10, 11, 12, 13, 8, 9,  //
                               0, 1, 2, 3, 4, 5, 0, 1, 8, 9, 10, 11, 12, 13, 8, 9);
  k.dupRed = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 4, 5, 8, 9, 10, 11, 12, 13, 12, 13,  //
                              0, 1, 2, 3, 4, 5, 4, 5, 8, 9, 10, 11, 12, 13, 12, 13);
  k.interleave = _mm256_setr_epi8(0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15,  //
                                  0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15);
  k.order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  k.luma = weights4(w.yb, w.yg / 2, w.yr, w.yg - w.yg / 2);
  k.cb = weights4(w.ub / 2, w.ug, w.ur, w.ub - w.ub / 2);
  k.cr = weights4(w.vb, w.vg, w.vr / 2, w.vr - w.vr / 2);
  k.lumaOffset = _mm256_set1_epi32(w.yOffset);
  k.chromaRound = _mm256_set1_epi32(kChromaRound);
  return k;
}

bool vectorWeightsFit(const Nv12Weights& w) {
  return fitsInt16(w.yb) && fitsInt16(w.yr) && fitsInt16(w.yg - w.yg / 2) && fitsInt16(w.ug) && fitsInt16(w.ur) &&
         fitsInt16(w.ub - w.ub / 2) && fitsInt16(w.vb) && fitsInt16(w.vg) && fitsInt16(w.vr - w.vr / 2);
}

// Luma of eight pixels (B G R G words of pixels 0-1|4-5 and 2-3|6-7), as dwords 0-3|4-7.
inline __m256i luma8(__m256i low, __m256i high, const Constants& k) {
  const __m256i sums = _mm256_hadd_epi32(_mm256_madd_epi16(low, k.luma), _mm256_madd_epi16(high, k.luma));
  return _mm256_srai_epi32(_mm256_add_epi32(sums, k.lumaOffset), kShift);
}

// Cb and Cr of four pairs from the words of two rows, as dwords U0 U1 V0 V1 | U2 U3 V2 V3.
inline __m256i chroma4(__m256i low0, __m256i high0, __m256i low1, __m256i high1, const Constants& k) {
  const __m256i low = _mm256_add_epi16(low0, low1);     // pixels 0-1 | 4-5, both rows
  const __m256i high = _mm256_add_epi16(high0, high1);  // pixels 2-3 | 6-7
  const __m256i pairs = _mm256_add_epi16(_mm256_unpacklo_epi64(low, high), _mm256_unpackhi_epi64(low, high));
  const __m256i u = _mm256_madd_epi16(_mm256_shuffle_epi8(pairs, k.dupBlue), k.cb);
  const __m256i v = _mm256_madd_epi16(_mm256_shuffle_epi8(pairs, k.dupRed), k.cr);
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(u, v), k.chromaRound), kShift + 2);
}

}  // namespace

void encodeNv12RowsAvx2(const Nv12Job& job, const Nv12Weights& w, int begin, int end) {
  if (!vectorWeightsFit(w)) {
    encodeNv12Rows(job, w, begin, end);
    return;
  }
  const Constants k = constantsFor(w);
  const int blocks = job.width / 16;
  for (int cy = begin; cy < end; ++cy) {
    const int y0 = cy * 2;
    const int y1 = y0 + 1 < job.height ? y0 + 1 : job.height - 1;
    const uint8_t* s0 = job.bgra + y0 * job.bgraStride;
    const uint8_t* s1 = job.bgra + y1 * job.bgraStride;
    uint8_t* l0 = job.luma + y0 * job.lumaStride;
    uint8_t* l1 = job.luma + y1 * job.lumaStride;
    uint8_t* c = job.chroma + cy * job.chromaStride;
    for (int i = 0; i < blocks; ++i) {
      // Sixteen pixels of each row, as two registers of eight.
      __m256i low[2][2], high[2][2];
      const uint8_t* rows[2] = {s0 + i * 64, s1 + i * 64};
      for (int r = 0; r < 2; ++r) {
        for (int h = 0; h < 2; ++h) {
          const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + h * 32));
          low[r][h] = _mm256_shuffle_epi8(px, k.lowPixels);
          high[r][h] = _mm256_shuffle_epi8(px, k.highPixels);
        }
      }
      const __m256i y0Words = _mm256_packs_epi32(luma8(low[0][0], high[0][0], k), luma8(low[0][1], high[0][1], k));
      const __m256i y1Words = _mm256_packs_epi32(luma8(low[1][0], high[1][0], k), luma8(low[1][1], high[1][1], k));
      const __m256i yBytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(y0Words, y1Words), k.order);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(l0 + i * 16), _mm256_castsi256_si128(yBytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(l1 + i * 16), _mm256_extracti128_si256(yBytes, 1));

      const __m256i cWords = _mm256_packs_epi32(chroma4(low[0][0], high[0][0], low[1][0], high[1][0], k),
                                                chroma4(low[0][1], high[0][1], low[1][1], high[1][1], k));
      const __m256i cBytes = _mm256_shuffle_epi8(_mm256_packus_epi16(cWords, cWords), k.interleave);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i * 16),
                       _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(cBytes, k.order)));
    }
    encodeNv12RowTail(job, w, cy, blocks * 8);
  }
}

}  // namespace pellavo::cpu
