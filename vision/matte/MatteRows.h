#pragma once
// The per-pixel loops of the guided filter's full-size steps, built apart
// from MatteOps.cpp so that they become vector code.

#include <cstdint>
#include <vector>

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

// The taps of a linear enlargement along a row: output x is
// in[i0[x]] + (in[i1[x]] − in[i0[x]])·w[x]. Eight neighbouring outputs of an
// enlargement read at most eight neighbouring inputs, so each block of eight
// keeps its first input and the lanes from it, and `in` is read eight floats
// at a time (it must be readable eight floats past its last tap).
struct AlongTaps {
  std::vector<int> i0, i1;
  std::vector<float> w;
  std::vector<int> first0, first1, lane0, lane1;  // first: per block, −1 where the inputs spread wider
  // Fills first and lane from i0 and i1.
  void group();
};
void widenAlong(const float* in, const AlongTaps& t, float* out);

// One row of alpha from the enlarged coefficients a and b (width floats
// each) and the frame row: q = smoothstep(0.12, 0.88, clamp(a · luma + b, 0, 1)),
// written as opaque grey BGRA. `bgra`: the row is BGRA bytes, else 8-bit
// luma scaled by yScale and moved by yOffset.
void guidedAlphaRow(const float* a, const float* b, const uint8_t* frame, bool bgra, float yScale, float yOffset,
                    int width, uint8_t* out);

}  // namespace pellavo::matte
