#pragma once
// The pass across of the 4:2:0 enlargement (Nv12Enlarge.cpp): each
// destination sample of a row lies between two source samples, and comes out
// in 256ths of a level. The portable loop there defines the result; the AVX2
// loop must match it to the bit. This header stays free of inline code: it is
// also compiled into the AVX2 object.

#include <cstdint>

namespace pellavo::cpu {

// An enlargement reads at most sixteen neighbouring source bytes for eight
// destination values, so a row is laid out once as blocks: each block's
// sixteen bytes from `start`, a byte shuffle picking each value's first and
// second sample (a value's index, then 0x80 for the zero high byte), and
// each value's weight of its second sample in 256ths.
struct AcrossBlocks {
  const int32_t* start;   // one a block
  const uint8_t* first;   // sixteen a block
  const uint8_t* second;  // sixteen a block
  const uint16_t* weight;  // eight a block
  int count;
};

// Eight values a block into `out`: first · 256 + (second − first) · weight,
// which fits sixteen bits for any weight up to 256.
using AcrossBlocksFunction = void (*)(const uint8_t* row, const AcrossBlocks& blocks, uint16_t* out);
// The AVX2 loop, or null where this build or this machine has none.
AcrossBlocksFunction acrossBlocksAvx2();
// Defined in the AVX2 object; reached through acrossBlocksAvx2().
void acrossBlocksWithAvx2(const uint8_t* row, const AcrossBlocks& blocks, uint16_t* out);

}  // namespace pellavo::cpu
