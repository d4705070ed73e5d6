#pragma once
// The inner loops of the quad renderer's CPU backend: runs of pixels where a
// quad needs no edge handling, over a row of premultiplied float pixels. Each
// loop has a plain version and SIMD versions (SSE2 on every x86-64, AVX2 where
// the processor has it) that give bit-for-bit the same floats: same operations
// in the same order, no fused multiply-add.

#include <cstdint>

namespace pellavo::quadspans {

// Premultiplied R, G, B, A.
struct Px {
  float r = 0, g = 0, b = 0, a = 0;
};

enum class Isa { scalar, sse2, avx2 };

// How a colour meets the row: over what is there, or written into a row known
// to hold transparent black (the same floats as over, without reading them).
enum class Blend { over, replace };

// The fastest version this processor runs; decided once per process.
Isa best();
// Whether this build and processor can run `isa`.
bool supported(Isa isa);

// acc[i] = c over acc[i].
void overColor(const Px& c, Px* acc, int n, Isa isa, Blend blend = Blend::over);

// acc[i] = (BGRA texel i × k) over acc[i]; texels with alpha 0 leave acc as it is.
void overTexels(const uint8_t* bgra, float k, Px* acc, int n, Isa isa, Blend blend = Blend::over);

// out[i] = texel i of row a × wa + texel i of row b × wb, as R, G, B, A.
void blendRows(const uint8_t* a, const uint8_t* b, float wa, float wb, Px* out, int n, Isa isa);

// acc[i] = (row[col[i]] + (row[col[i] + 1] − row[col[i]]) × w[i]) over acc[i].
// Reads row[col[i] + 1] even where w[i] is 0: the caller pads the row.
void overLerp(const Px* row, const int* col, const float* w, Px* acc, int n, Isa isa, Blend blend = Blend::over);

// Floats to BGRA bytes: clipped to 0…1, × 255, rounded half up.
void store(const Px* acc, uint8_t* out, int n, Isa isa);

}  // namespace pellavo::quadspans
