#pragma once
// The integer inner loops of the quad renderer's CPU backend. A row is held
// as premultiplied B, G, R, A (the order of the output's bytes) in signed
// 16-bit fixed point: 64 is one 8-bit level, kOne (255 × 64) is full, and
// values down to −2 and up to 2 survive, as the float loops let colours of
// video outside the gamut reach the next layer. Six bits below the level keep
// ten or more layers over one another within a fraction of a level of the
// float result, and four pixels fit one AVX2 register where floats fit two.
//
// Every over is d = s + d × (1 − s.a), with 1 − s.a in 0.15 fixed point and
// the product rounded: an opaque colour replaces exactly, and a clear one
// leaves every colour within the gamut exactly as it is. Each loop has a
// plain version and an AVX2 version that gives the same bits; the plain one
// runs where AVX2 is missing.

#include "engine/compositor/QuadSpans.h"

#include <cstdint>

namespace pellavo::quadblend {

using quadspans::Blend;
using quadspans::Isa;
using quadspans::Px;

constexpr int16_t kOne = 255 * 64;

// Which version runs for `isa`: AVX2 where asked for and present, else the plain one.
Isa effective(Isa isa);

// A constant colour ready for overColor.
struct Color {
  int16_t bgra[4] = {0, 0, 0, 0};
  int16_t keep = 32767;  // 1 − alpha, 0.15
};
// From premultiplied float R, G, B, A.
Color colorOf(const Px& c);

// acc[i] = c over acc[i] (acc has 4 values per pixel).
void overColor(const Color& c, int16_t* acc, int n, Isa isa, Blend blend = Blend::over);

// acc[i] = (BGRA texel i × opacity) over acc[i]; texels with alpha 0 leave
// acc as it is (Blend::replace writes 0 there).
void overTexels(const uint8_t* bgra, float opacity, int16_t* acc, int n, Isa isa, Blend blend = Blend::over);

// out[i] = (texel i of row a × (1 − w) + texel i of row b × w) × opacity, in
// the row format; w and opacity are rounded to 0.15.
void blendRows(const uint8_t* a, const uint8_t* b, float w, float opacity, int16_t* out, int n, Isa isa);

// acc[i] = (row[col[i]] + (row[col[i] + 1] − row[col[i]]) × w) over acc[i],
// where w is weights[4 i] in 0.15 (the weight repeated for each channel).
// Reads row[col[i] + 1] even where the weight is 0: the caller pads the row.
void overLerp(const int16_t* row, const int* col, const int16_t* weights, int16_t* acc, int n, Isa isa,
              Blend blend = Blend::over);

// acc[i] = c[i] over acc[i] for colours worked out in float (kept within
// −2 … 2; NaN counts as 0).
void overFloats(const Px* c, int16_t* acc, int n, Isa isa, Blend blend = Blend::over);

// The row format back to floats (R, G, B, A), for per-pixel work on a span.
void toFloats(const int16_t* acc, Px* out, int n);

// Fixed point to BGRA bytes, rounded half up and clipped to 0 … 255.
void store(const int16_t* acc, uint8_t* out, int n, Isa isa);

// 4:2:0 video in fixed point. A plane's row between two source rows:
// out[i] = a[i] × 64 + (b[i] × 64 − a[i] × 64) × w, w in 0.15, rounded as
// the other loops (1/64 of a code value).
void blendPlane(const uint8_t* a, const uint8_t* b, int16_t w, int32_t* out, int n, Isa isa);

// The matrix from code values (× 64) to the transfer's table steps, in
// 16.16; `yOffset` and `cOffset` are the codes of black and of no colour.
struct YuvMatrix {
  int32_t yOffset = 0, cOffset = 0;
  int32_t y = 0, rCr = 0, gCb = 0, gCr = 0, bCb = 0;
};
// Full or studio range, BT.601 or BT.709.
YuvMatrix yuvMatrix(bool fullRange, bool bt601);

// One row of a 4:2:0 picture as blendPlane leaves it, each plane padded by
// one column and readable (any values) for quadspans::kRowSlack values past
// that. Per output pixel, the column left of the sample and the right one's
// weight in 0.15.
struct YuvRow {
  const int32_t* luma = nullptr;
  const int32_t* chroma = nullptr;  // Cb, Cr pairs
  const int* lumaColumns = nullptr;
  const int16_t* lumaWeights = nullptr;
  const int* chromaColumns = nullptr;
  const int16_t* chromaWeights = nullptr;
  YuvMatrix matrix;
  float opacity = 1;
};

// acc[i] = (pixel i of the row, through the matrix and the video transfer
// of quadspans::VideoTransfer, times the opacity) over acc[i]. Within a
// fraction of a level of the float loops: the transfer is a table of
// 2048 steps per unit, read at the nearest step.
void overYuv(const YuvRow& row, int16_t* acc, int n, Isa isa, Blend blend = Blend::over);

}  // namespace pellavo::quadblend
