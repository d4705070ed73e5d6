/*
 * Converts BGRA rows to NV12 and blends premultiplied BGRA over planes in that layout, using
 * 16-bit fixed-point weights. Both scalar loops start at a given pixel pair, so the same code does
 * a whole row from pair 0 or the remainder after vector code. The row encoder is picked once and
 * reused.
 */
#include "platform/picture/cpu/Nv12Rows.h"

#include "platform/picture/cpu/Simd.h"

#include <algorithm>

namespace pellavo::cpu {

namespace {

constexpr int kShift = 16;
// Chroma is taken from 4-pixel sums, hence two more bits; 128 is the zero.
constexpr int32_t kChromaRound = (128 << (kShift + 2)) + (1 << (kShift + 1));

inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void encodeNv12RowTail(const Nv12Job& job, const Nv12Weights& e, int cy, int firstPair) {
  const int pairs = job.width / 2;
  const int y0 = cy * 2;
  // With an odd height the last row is its own partner: for height 5 and cy 2, both are 4, so the
  // row counts twice in the chroma sums.
  const int y1 = std::min(y0 + 1, job.height - 1);
  const uint8_t* s0 = job.bgra + y0 * job.bgraStride;
  const uint8_t* s1 = job.bgra + y1 * job.bgraStride;
  uint8_t* l0 = job.luma + y0 * job.lumaStride;
  uint8_t* l1 = job.luma + y1 * job.lumaStride;
  uint8_t* c = job.chroma + cy * job.chromaStride;
  for (int x = firstPair; x < pairs; ++x) {
    const uint8_t* a = s0 + x * 8;
    const uint8_t* b = s1 + x * 8;
    const int32_t b00 = a[0], g00 = a[1], r00 = a[2];
    const int32_t b01 = a[4], g01 = a[5], r01 = a[6];
    const int32_t b10 = b[0], g10 = b[1], r10 = b[2];
    const int32_t b11 = b[4], g11 = b[5], r11 = b[6];
    // Nothing clamps luma, so the weights and offset must keep the shifted sum within 0 to 255.
    l0[2 * x] = static_cast<uint8_t>((e.yr * r00 + e.yg * g00 + e.yb * b00 + e.yOffset) >> kShift);
    l0[2 * x + 1] = static_cast<uint8_t>((e.yr * r01 + e.yg * g01 + e.yb * b01 + e.yOffset) >> kShift);
    l1[2 * x] = static_cast<uint8_t>((e.yr * r10 + e.yg * g10 + e.yb * b10 + e.yOffset) >> kShift);
    l1[2 * x + 1] = static_cast<uint8_t>((e.yr * r11 + e.yg * g11 + e.yb * b11 + e.yOffset) >> kShift);
    const int32_t rs = r00 + r01 + r10 + r11;
    const int32_t gs = g00 + g01 + g10 + g11;
    const int32_t bs = b00 + b01 + b10 + b11;
    // Chroma can pass 255: with a blue weight of 32768 and four pure blue pixels, (32768 * 1020 +
    // kChromaRound) >> 18 is 256.
    c[2 * x] = clampByte((e.ur * rs + e.ug * gs + e.ub * bs + kChromaRound) >> (kShift + 2));
    c[2 * x + 1] = clampByte((e.vr * rs + e.vg * gs + e.vb * bs + kChromaRound) >> (kShift + 2));
  }
  if (job.width & 1) {
    const int x = job.width - 1;
    const uint8_t* a = s0 + x * 4;
    const uint8_t* b = s1 + x * 4;
    l0[x] = static_cast<uint8_t>((e.yr * a[2] + e.yg * a[1] + e.yb * a[0] + e.yOffset) >> kShift);
    l1[x] = static_cast<uint8_t>((e.yr * b[2] + e.yg * b[1] + e.yb * b[0] + e.yOffset) >> kShift);
    // The lone last column counts twice to make a four-pixel sum, so the same weights and shift
    // apply.
    const int32_t rs = 2 * (a[2] + b[2]), gs = 2 * (a[1] + b[1]), bs = 2 * (a[0] + b[0]);
    c[2 * pairs] = clampByte((e.ur * rs + e.ug * gs + e.ub * bs + kChromaRound) >> (kShift + 2));
    c[2 * pairs + 1] = clampByte((e.vr * rs + e.vg * gs + e.vb * bs + kChromaRound) >> (kShift + 2));
  }
}

void encodeNv12Rows(const Nv12Job& job, const Nv12Weights& w, int begin, int end) {
  for (int cy = begin; cy < end; ++cy) encodeNv12RowTail(job, w, cy, 0);
}

void blendNv12RowsTail(const Nv12Blend& rows, const Nv12Weights& e, int firstPair) {
  constexpr int32_t kHalf = 1 << (kShift - 1);
  for (int i = firstPair; i < rows.pairs; ++i) {
    const int x = 2 * i;
    int32_t rs = 0, gs = 0, bs = 0, as = 0;
    for (int k = 0; k < 2; ++k)
      for (int dx = 0; dx < 2; ++dx) {
        const uint8_t* p = rows.over[k] + 4 * (x + dx);
        const int32_t a = p[3];
        if (a == 0) continue;
        rs += p[2], gs += p[1], bs += p[0], as += a;
        // The colour is premultiplied, so alpha is not applied again; black is added below, hence
        // kHalf rather than yOffset.
        const int32_t own = (e.yr * p[2] + e.yg * p[1] + e.yb * p[0] + kHalf) >> kShift;
        uint8_t& y = rows.luma[k][x + dx];
        // With black 16, y 116 and a 128, (100 * 127 + 127) / 255 keeps 50, giving 66 + own.
        y = clampByte(rows.black + ((y - rows.black) * (255 - a) + 127) / 255 + own);
      }
    if (as == 0) continue;
    // Four opaque pixels sum to 1020; a single opaque one leaves 765, three quarters of the old
    // chroma distance.
    const int32_t keep = 1020 - as;
    uint8_t* c = rows.chroma + x;
    for (int q = 0; q < 2; ++q) {
      const int32_t own = q == 0 ? e.ur * rs + e.ug * gs + e.ub * bs : e.vr * rs + e.vg * gs + e.vb * bs;
      const int32_t mine = (own + (1 << (kShift + 1))) >> (kShift + 2);
      // Division truncates toward zero, so the half takes the distance's sign and both sides of
      // 128 round alike.
      c[q] = clampByte(128 + ((c[q] - 128) * keep + (c[q] >= 128 ? 510 : -510)) / 1020 + mine);
    }
  }
}

bool avx2ObjectRuns() {
#if defined(PELLAVO_AVX2_OBJECT)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

Nv12BlendFunction nv12BlendAvx2() { return PELLAVO_AVX2_LOOP(blendNv12RowsAvx2); }

Nv12RowsFunction nv12RowsAvx2() { return PELLAVO_AVX2_LOOP(encodeNv12RowsAvx2); }

Nv12RowsFunction nv12RowsForThisMachine() {
  // A null AVX2 pointer selects the portable loop; the static keeps that choice for later calls.
  static const Nv12RowsFunction best = nv12RowsAvx2() ? nv12RowsAvx2() : encodeNv12Rows;
  return best;
}

}  // namespace pellavo::cpu
