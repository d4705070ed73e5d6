/*
 * Shrinks 8-bit planes by area averaging: an output sample is the mean of the source samples it
 * covers, weighted by how much of each it covers. makeTaps() works out the weights for one
 * direction, and scaleRows() applies a pair of them to a band of output rows. For each output row
 * the source rows are first summed into one 16-bit row, which is then summed across. Integer
 * weights add up to 1 << kWeightBits, so flat areas keep their level. Exact halving in both
 * directions skips the weights and averages 2×2 blocks.
 */
#include "platform/media/PictureScalerKernels.h"

#include "platform/picture/cpu/Simd.h"

#include <algorithm>
#include <cmath>

namespace pellavo::area {

// Output i covers the source from i * scale to (i + 1) * scale. For 5 samples into 2 the scale is
// 2.5: output 0 covers samples 0, 1 and half of 2, and output 1 starts at sample 2 with its other
// half. Both lengths must be at least 1.
Taps makeTaps(int source, int destination) {
  Taps t;
  const double scale = static_cast<double>(source) / destination;
  std::vector<std::vector<int32_t>> all;
  for (int i = 0; i < destination; ++i) {
    const double a = i * scale;
    const double b = std::min((i + 1) * scale, static_cast<double>(source));
    const int first = std::min(static_cast<int>(a), source - 1);
    // Taking one off the rounded-up end keeps out a sample that is only touched at its edge: in 4
    // into 2, output 0 ends at 2.0 and its last sample is 1. The clamps keep floating-point error
    // from leaving the source or giving an empty span.
    const int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, first, source - 1);
    std::vector<int32_t> w;
    size_t heaviest = 0;
    int32_t sum = 0;
    for (int j = first; j <= last; ++j) {
      const double cover = std::max(0.0, std::min(b, j + 1.0) - std::max(a, static_cast<double>(j)));
      // In 5 into 2, output 0 has shares of 0.4, 0.4 and 0.2, which round to 6554, 6554 and 3277.
      // They add up to 16385, one too many, so the first becomes 6553.
      const auto v = static_cast<int32_t>(std::lround(cover / scale * (1 << kWeightBits)));
      // Runs before the push, so w.size() is the index this weight is about to get. On a tie the
      // earlier sample stays the heaviest.
      if (!w.empty() && v > w[heaviest]) heaviest = w.size();
      w.push_back(v);
      sum += v;
    }
    w[heaviest] += (1 << kWeightBits) - sum;  // the rounding left over goes to the largest share
    t.taps = std::max(t.taps, static_cast<int>(w.size()));
    t.first.push_back(first);
    all.push_back(std::move(w));
  }
  // One flat table with the same number of weights per output, so output i starts at i * taps.
  // Shorter spans keep the zeros written here.
  t.weights.assign(static_cast<size_t>(destination) * t.taps, 0);
  for (int i = 0; i < destination; ++i) std::copy(all[i].begin(), all[i].end(), t.weights.begin() + i * t.taps);
  return t;
}

namespace {

// Source rows summed into 8.8 fixed point, with one, two or three rows
// written out so the loop over the samples vectorises.
PELLAVO_SIMD_CLONES void vertical(const uint8_t* const* rows, const int32_t* w, int count, int samples, uint16_t* mid) {
  switch (count) {
    case 1:
      // A single row carries the full weight of 1 << 14, so weighting and shifting right by 6
      // comes down to a shift left by 8.
      for (int x = 0; x < samples; ++x) mid[x] = static_cast<uint16_t>(rows[0][x] << 8);
      return;
    case 2: {
      const uint32_t w0 = w[0], w1 = w[1];
      const uint8_t *r0 = rows[0], *r1 = rows[1];
      // An 8-bit sample times 14-bit weights has 14 fraction bits; dropping 6 leaves 8, and 32
      // rounds to nearest. Samples 100 and 101 at equal weights give 25728, which is 100.5 in 8.8.
      // The largest result, 255 * 256 = 65280, still fits 16 bits.
      for (int x = 0; x < samples; ++x) mid[x] = static_cast<uint16_t>((w0 * r0[x] + w1 * r1[x] + 32) >> 6);
      return;
    }
    case 3: {
      const uint32_t w0 = w[0], w1 = w[1], w2 = w[2];
      const uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2];
      for (int x = 0; x < samples; ++x)
        mid[x] = static_cast<uint16_t>((w0 * r0[x] + w1 * r1[x] + w2 * r2[x] + 32) >> 6);
      return;
    }
    default: {
      // A row at a time into a block of sums: one sample at a time over all
      // the rows does not vectorise and is ten times slower.
      constexpr int kBlock = 512;
      uint32_t sums[kBlock];
      for (int x0 = 0; x0 < samples; x0 += kBlock) {
        const int n = std::min(kBlock, samples - x0);
        // Starting from 32 puts the rounding into the sum once, as in the written-out cases.
        for (int x = 0; x < n; ++x) sums[x] = 32;
        for (int k = 0; k < count; ++k) {
          const uint32_t wk = static_cast<uint32_t>(w[k]);
          const uint8_t* r = rows[k] + x0;
          for (int x = 0; x < n; ++x) sums[x] += wk * r[x];
        }
        for (int x = 0; x < n; ++x) mid[x0 + x] = static_cast<uint16_t>(sums[x] >> 6);
      }
    }
  }
}

// C is the bytes per sample and T the weights per output. Both are fixed at compile time, so the
// inner loops have constant lengths. T must equal h.taps, or the weights would be read at the
// wrong step.
template <int C, int T>
[[gnu::always_inline]] inline void horizontal(const uint16_t* mid, const Taps& h, uint8_t* out, int width) {
  const int* first = h.first.data();
  const int32_t* weights = h.weights.data();
  for (int ox = 0; ox < width; ++ox) {
    const uint16_t* p = mid + first[ox] * C;
    const int32_t* w = weights + ox * T;
    for (int c = 0; c < C; ++c) {
      uint32_t s = 1u << 21;
      for (int k = 0; k < T; ++k) s += static_cast<uint32_t>(w[k]) * p[k * C + c];
      // Removes the 14 weight bits and the 8 fraction bits left by the vertical pass; 1 << 21 is
      // half of that step. A flat 100.5 becomes 101. The sum stays below 2^31, so 32 bits are
      // enough.
      out[ox * C + c] = static_cast<uint8_t>(s >> 22);
    }
  }
}

// Exactly half each way: the mean of each 2×2 block.
template <int C>
[[gnu::always_inline]] inline void halfRow(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int width) {
  for (int ox = 0; ox < width; ++ox)
    for (int c = 0; c < C; ++c) {
      // Adding C reaches the same channel of the next sample. Values 10, 11, 12 and 14 add up to
      // 47, and (47 + 2) >> 2 gives 12.
      const int i = 2 * ox * C + c;
      out[ox * C + c] = static_cast<uint8_t>((r0[i] + r0[i + C] + r1[i] + r1[i + C] + 2) >> 2);
    }
}

template <int C>
[[gnu::always_inline]] inline void horizontalAny(const uint16_t* mid, const Taps& h, uint8_t* out, int width) {
  // Equal widths need one weight and exact halving two, so common reductions get a loop of fixed
  // length. Longer spans use the general loop below, which does the same arithmetic.
  switch (h.taps) {
    case 1: return horizontal<C, 1>(mid, h, out, width);
    case 2: return horizontal<C, 2>(mid, h, out, width);
    case 3: return horizontal<C, 3>(mid, h, out, width);
    case 4: return horizontal<C, 4>(mid, h, out, width);
    default: break;
  }
  for (int ox = 0; ox < width; ++ox) {
    const uint16_t* p = mid + h.first[ox] * C;
    const int32_t* w = h.weights.data() + ox * h.taps;
    for (int c = 0; c < C; ++c) {
      uint32_t s = 1u << 21;
      for (int k = 0; k < h.taps; ++k) s += static_cast<uint32_t>(w[k]) * p[k * C + c];
      out[ox * C + c] = static_cast<uint8_t>(s >> 22);
    }
  }
}

template <int C>
[[gnu::always_inline]] inline void rows(const Plane& in, const PlaneOut& out, const Taps& h, const Taps& v, int begin,
                                        int end, uint16_t* mid) {
  const bool half = in.width == 2 * out.width && in.height == 2 * out.height;
  const int samples = in.width * C;
  std::fill(mid + samples, mid + samples + h.taps * C, 0);  // read under zero weights only
  const uint8_t* source[64];
  for (int oy = begin; oy < end; ++oy) {
    uint8_t* o = out.data + oy * out.stride;
    const int first = v.first[oy];
    if (half) {
      halfRow<C>(in.data + first * in.stride, in.data + (first + 1) * in.stride, o, out.width);
      continue;
    }
    const int32_t* w = v.weights.data() + oy * v.taps;
    // Near the bottom the padded weights would point at rows past the plane, so the count stops at
    // its end. Dropping trailing zero weights also lets a row that covers fewer source rows take a
    // shorter case in vertical().
    int count = std::min({v.taps, in.height - first, 64});
    while (count > 1 && w[count - 1] == 0) --count;
    for (int k = 0; k < count; ++k) source[k] = in.data + (first + k) * in.stride;
    vertical(source, w, count, samples, mid);
    horizontalAny<C>(mid, h, o, out.width);
  }
}

// A template is not cloned (cpu/Simd.h): its copies are made through one
// cloned function per channel count, with the row loops inlined.
PELLAVO_SIMD_CLONES void rows1(const Plane& in, const PlaneOut& out, const Taps& h, const Taps& v, int begin, int end,
                               uint16_t* mid) {
  rows<1>(in, out, h, v, begin, end, mid);
}
PELLAVO_SIMD_CLONES void rows2(const Plane& in, const PlaneOut& out, const Taps& h, const Taps& v, int begin, int end,
                               uint16_t* mid) {
  rows<2>(in, out, h, v, begin, end, mid);
}
PELLAVO_SIMD_CLONES void rows4(const Plane& in, const PlaneOut& out, const Taps& h, const Taps& v, int begin, int end,
                               uint16_t* mid) {
  rows<4>(in, out, h, v, begin, end, mid);
}

}  // namespace

void scaleRows(const Plane& in, const PlaneOut& out, int channels, const Taps& h, const Taps& v, int begin, int end,
               uint16_t* mid) {
  // One channel is luma, two are interleaved chroma, and any other value is handled as four-byte
  // BGRA. Callers running bands in parallel need a separate mid for each.
  switch (channels) {
    case 1: return rows1(in, out, h, v, begin, end, mid);
    case 2: return rows2(in, out, h, v, begin, end, mid);
    default: return rows4(in, out, h, v, begin, end, mid);
  }
}

}  // namespace pellavo::area
