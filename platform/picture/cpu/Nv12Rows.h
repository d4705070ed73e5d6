#pragma once
// Rows of the BGRA to 4:2:0 bi-planar conversion. The portable loop defines
// the result; the AVX2 loop must match it to the bit. This header stays free
// of inline code: it is also compiled into the AVX2 object, and an inline
// function emitted there could be the copy the linker keeps for every caller.

#include <cstddef>
#include <cstdint>

namespace pellavo {
enum class ColorMatrix;
}

namespace pellavo::cpu {

// Fixed-point weights, 16 fractional bits, applied to 8-bit R, G, B.
struct Nv12Weights {
  int32_t yr, yg, yb, yOffset;     // luma of one pixel, rounding included in the offset
  int32_t ur, ug, ub, vr, vg, vb;  // chroma, applied to sums of 2 × 2 pixels
};

// Defined beside the decoder's weights in PixelConversion.cpp.
Nv12Weights nv12Weights(ColorMatrix matrix, bool videoRange);

// One picture: BGRA rows in; luma and interleaved CbCr rows out.
struct Nv12Job {
  const uint8_t* bgra;
  ptrdiff_t bgraStride;
  uint8_t* luma;
  ptrdiff_t lumaStride;
  uint8_t* chroma;
  ptrdiff_t chromaStride;
  int width, height;
};

// Chroma rows [begin, end) and the luma rows they cover (an odd last luma row
// stands in for the row below it).
using Nv12RowsFunction = void (*)(const Nv12Job& job, const Nv12Weights& w, int begin, int end);
void encodeNv12Rows(const Nv12Job& job, const Nv12Weights& w, int begin, int end);
// The AVX2 loop, or null where this build or this machine has none.
Nv12RowsFunction nv12RowsAvx2();
// The fastest loop this machine runs.
Nv12RowsFunction nv12RowsForThisMachine();
// Defined in the AVX2 object; reached through nv12RowsAvx2().
void encodeNv12RowsAvx2(const Nv12Job& job, const Nv12Weights& w, int begin, int end);

// One chroma row from pixel pair `firstPair` to its end, the odd last column
// included: the portable loop, and how the vector loop finishes a row.
void encodeNv12RowTail(const Nv12Job& job, const Nv12Weights& w, int chromaRow, int firstPair);

// Two rows of premultiplied BGRA blended over the 4:2:0 planes under them:
// a drawn pixel adds its own luma and keeps (1 − alpha) of the picture's
// distance from black; each 2 × 2 block's chroma adds the block's colour and
// keeps the picture's distance from grey by the block's remaining cover. A
// clear pixel, or a block with nothing drawn, leaves the picture as it is.
struct Nv12Blend {
  const uint8_t* over[2];
  uint8_t* luma[2];
  uint8_t* chroma;  // interleaved CbCr under the pairs
  int pairs;        // pixel pairs across
  int32_t black;    // the luma of black: 16 in video range, 0 in full
};
using Nv12BlendFunction = void (*)(const Nv12Blend& rows, const Nv12Weights& w);
// Pairs from `firstPair` to the end: the portable loop, and how the vector
// loop finishes a row.
void blendNv12RowsTail(const Nv12Blend& rows, const Nv12Weights& w, int firstPair);
// The AVX2 loop, or null where this build or this machine has none.
Nv12BlendFunction nv12BlendAvx2();
// Defined in the AVX2 object; reached through nv12BlendAvx2().
void blendNv12RowsAvx2(const Nv12Blend& rows, const Nv12Weights& w);

}  // namespace pellavo::cpu
