// The AVX2 pass across of the 4:2:0 enlargement, built with -mavx2 as part of
// the AVX2 object: intrinsics and the plain declarations of its header only.
//
// A gather of two bytes a value ran near one cycle a value; here two blocks
// of sixteen source bytes sit in one register and two byte shuffles pick
// every value's pair at once. The sums wrap in sixteen bits exactly as the
// portable loop's do, and the true sum always fits, so the bits are its bits.

#include "platform/picture/cpu/EnlargeAcross.h"

#include <immintrin.h>

namespace pellavo::cpu {

namespace {

__m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
__m256i load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

}  // namespace

void acrossBlocksWithAvx2(const uint8_t* row, const AcrossBlocks& b, uint16_t* out) {
  int k = 0;
  for (; k + 2 <= b.count; k += 2) {
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(load16(row + b.start[k])),
                                                  load16(row + b.start[k + 1]), 1);
    const __m256i first = _mm256_shuffle_epi8(bytes, load32(b.first + 16 * k));
    const __m256i second = _mm256_shuffle_epi8(bytes, load32(b.second + 16 * k));
    const __m256i step = _mm256_mullo_epi16(_mm256_sub_epi16(second, first), load32(b.weight + 8 * k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * k), _mm256_add_epi16(_mm256_slli_epi16(first, 8), step));
  }
  if (k < b.count) {
    const __m128i bytes = load16(row + b.start[k]);
    const __m128i first = _mm_shuffle_epi8(bytes, load16(b.first + 16 * k));
    const __m128i second = _mm_shuffle_epi8(bytes, load16(b.second + 16 * k));
    const __m128i step = _mm_mullo_epi16(_mm_sub_epi16(second, first), load16(b.weight + 8 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k), _mm_add_epi16(_mm_slli_epi16(first, 8), step));
  }
}

}  // namespace pellavo::cpu
