#pragma once
// The per-pixel loops of the guided filter's full-size steps, built apart
// from MatteOps.cpp so that they become vector code.

#include <cstdint>

namespace pellavo::matte {

// sum[i] += weight × bytes[i] for i < count.
void addWeightedBytes(const uint8_t* bytes, int count, float weight, float* sum);

// out[x] = in[x] + in[x + 1] + … + in[x + window − 1] for x < count.
void windowSums(const float* in, int window, int count, float* out);
// sum[i] += row[i] for i < count.
void addRow(const float* row, int count, float* sum);

// a = a0 + (a1 − a0)·w and b likewise, for `count` floats.
void enlargeRow(const float* a0, const float* a1, const float* b0, const float* b1, float w, int count, float* a,
                float* b);

// One row of alpha from the enlarged coefficients a and b (width floats
// each) and the frame row: q = smoothstep(0.12, 0.88, clamp(a · luma + b, 0, 1)),
// written as opaque grey BGRA. `bgra`: the row is BGRA bytes, else 8-bit
// luma scaled by yScale and moved by yOffset.
void guidedAlphaRow(const float* a, const float* b, const uint8_t* frame, bool bgra, float yScale, float yOffset,
                    int width, uint8_t* out);

}  // namespace pellavo::matte
