#include "platform/picture/Nv12Enlarge.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/EnlargeAcross.h"
#include "platform/picture/cpu/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pellavo {

namespace {

// The two source samples each destination sample lies between, and the
// second one's weight in 256ths.
struct Taps {
  std::vector<int32_t> first, second;
  std::vector<uint16_t> weight;
};

// Luma: one bilinear sample at each destination pixel's centre.
Taps lumaTaps(int count, double start, double length, int size) {
  Taps t;
  t.first.resize(size_t(count));
  t.second.resize(size_t(count));
  t.weight.resize(size_t(count));
  const double step = length / count;
  for (int i = 0; i < count; ++i) {
    const double s = std::clamp(start + (i + 0.5) * step - 0.5, 0.0, double(size - 1));
    const int a = std::min(int(s), size - 1);
    t.first[size_t(i)] = a;
    t.second[size_t(i)] = std::min(a + 1, size - 1);
    t.weight[size_t(i)] = uint16_t(std::lround((s - a) * 256));
  }
  return t;
}

// Chroma as the BGRA road makes it: each luma pixel takes its pair's
// chroma, the enlargement samples those pixels bilinear, and the pair of
// destination pixels a chroma sample stands for is averaged. For an
// enlargement the two samples reach two chroma samples at most, so this is
// again a two-tap filter.
Taps chromaTaps(const Taps& luma, int count, int size) {
  Taps t;
  t.first.resize(size_t(count));
  t.second.resize(size_t(count));
  t.weight.resize(size_t(count));
  const int pixels = int(luma.first.size());
  for (int i = 0; i < count; ++i) {
    const int p0 = std::min(2 * i, pixels - 1), p1 = std::min(2 * i + 1, pixels - 1);
    const int low = luma.first[size_t(p0)] >> 1;
    double high = 0;
    for (const int p : {p0, p1}) {
      const double f = luma.weight[size_t(p)] / 256.0;
      if ((luma.first[size_t(p)] >> 1) > low) high += 1 - f;
      if ((luma.second[size_t(p)] >> 1) > low) high += f;
    }
    t.first[size_t(i)] = std::min(low, size - 1);
    t.second[size_t(i)] = std::min(low + 1, size - 1);
    t.weight[size_t(i)] = uint16_t(std::lround(high / 2 * 256));
  }
  return t;
}

struct Plane {
  const uint8_t* data;
  int64_t stride;
  int width, height;  // in samples of `channels` bytes
};

struct PlaneOut {
  uint8_t* data;
  int64_t stride;
  int width, height;
};

// A row's samples laid out as blocks for the vector loop, from the first
// sample to the first block whose samples lie further apart than sixteen
// bytes (none in an enlargement) or would read past the row's end.
struct AcrossPlan {
  std::vector<int32_t> start;
  std::vector<uint8_t> first, second;
  std::vector<uint16_t> weight;
  int samples = 0;  // the samples the blocks cover

  cpu::AcrossBlocks blocks() const {
    return {start.data(), first.data(), second.data(), weight.data(), int(start.size())};
  }
};

// `h` holds byte offsets; `rowBytes` is the source row's length.
AcrossPlan planAcross(const Taps& h, int channels, int count, int rowBytes) {
  AcrossPlan plan;
  constexpr int kLanes = 8, kBytes = 16;
  const int perBlock = kLanes / channels;
  if (rowBytes < kBytes) return plan;
  const size_t most = size_t(count / perBlock);
  plan.start.resize(most);
  plan.first.resize(most * 2 * kLanes);
  plan.second.resize(most * 2 * kLanes);
  plan.weight.resize(most * kLanes);
  size_t k = 0;
  for (; k < most; ++k) {
    const int s0 = int(k) * perBlock;
    int low = h.first[size_t(s0)], high = 0;
    for (int s = s0; s < s0 + perBlock; ++s) {
      low = std::min({low, h.first[size_t(s)], h.second[size_t(s)]});
      high = std::max({high, h.first[size_t(s)], h.second[size_t(s)]});
    }
    if (high + channels - low > kBytes) break;
    const int start = std::min(low, rowBytes - kBytes);
    plan.start[k] = start;
    for (int lane = 0; lane < kLanes; ++lane) {
      const size_t s = size_t(s0 + lane / channels), at = k * kLanes + size_t(lane);
      const int c = lane % channels;
      plan.first[2 * at] = uint8_t(h.first[s] + c - start);
      plan.second[2 * at] = uint8_t(h.second[s] + c - start);
      plan.first[2 * at + 1] = plan.second[2 * at + 1] = 0x80;
      plan.weight[at] = h.weight[s];
    }
  }
  plan.start.resize(k);
  plan.samples = int(k) * perBlock;
  return plan;
}

// One source row interpolated across to the destination's width, in 256ths
// of a level; `first` and `second` hold byte offsets of the samples. The
// vector loop, where there is one, takes the samples its plan covers.
template <int Channels>
void acrossRow(const uint8_t* src, const Taps& h, const AcrossPlan& plan, cpu::AcrossBlocksFunction vector,
               int count, uint16_t* row) {
  int x = 0;
  if (vector && plan.samples > 0) {
    vector(src, plan.blocks(), row);
    x = plan.samples;
  }
  const int32_t* first = h.first.data();
  const int32_t* second = h.second.data();
  const uint16_t* weight = h.weight.data();
  for (; x < count; ++x) {
    const uint8_t* a = src + first[x];
    const uint8_t* b = src + second[x];
    const int w = weight[x];
    for (int c = 0; c < Channels; ++c) row[x * Channels + c] = uint16_t((a[c] << 8) + (b[c] - a[c]) * w);
  }
}

// A row of 256ths of a level rounded to bytes.
PELLAVO_SIMD_CLONES void roundRow(const uint16_t* __restrict only, size_t n, uint8_t* __restrict dst) {
  for (size_t i = 0; i < n; ++i) dst[i] = uint8_t(uint16_t(only[i] + 128) >> 8);
}

// Two rows of 256ths of a level blended by weights that sum to 65536, and
// rounded to bytes: high halves of 16-bit products, which vectorise eight to
// thirty-two to an instruction; the two truncations cost at most a level's
// 128th. Sixteen bits hold every sum: a blend of two values at most
// 255 · 256 is at most that.
PELLAVO_SIMD_CLONES void blendRows(const uint16_t* __restrict top, const uint16_t* __restrict bottom, uint16_t wt,
                                   uint16_t wb, size_t n, uint8_t* __restrict dst) {
  for (size_t i = 0; i < n; ++i) {
    const uint16_t mix = uint16_t(uint16_t((uint32_t(top[i]) * wt) >> 16) + uint16_t((uint32_t(bottom[i]) * wb) >> 16));
    dst[i] = uint8_t(uint16_t(mix + 128) >> 8);
  }
}

// Rows [begin, end) of `out`: each source row the band needs is interpolated
// across once (an enlargement reads a source row for two or more rows out)
// and the two rows around each output row blended down.
template <int Channels>
void enlargeRows(const Plane& in, const PlaneOut& out, const Taps& h, const AcrossPlan& plan,
                 cpu::AcrossBlocksFunction vector, const Taps& v, int begin, int end) {
  const size_t n = size_t(out.width) * Channels;
  thread_local std::vector<uint16_t> rows[2];
  for (auto& row : rows)
    if (row.size() < n) row.resize(n);
  int held[2] = {-1, -1};
  auto rowOf = [&](int y) -> const uint16_t* {
    for (int k = 0; k < 2; ++k)
      if (held[k] == y) return rows[k].data();
    // Rows are asked in order, so the slot with the earlier row is free.
    const int k = held[0] < held[1] ? 0 : 1;
    acrossRow<Channels>(in.data + int64_t(y) * in.stride, h, plan, vector, out.width, rows[k].data());
    held[k] = y;
    return rows[k].data();
  };
  for (int y = begin; y < end; ++y) {
    const int g = v.weight[size_t(y)];
    uint8_t* dst = out.data + int64_t(y) * out.stride;
    // A row that lies on one source row takes it alone (a weight of 256 would not fit below).
    if (g == 0 || g >= 256) {
      roundRow(rowOf(g == 0 ? v.first[size_t(y)] : v.second[size_t(y)]), n, dst);
      continue;
    }
    const uint16_t* top = rowOf(v.first[size_t(y)]);
    const uint16_t* bottom = rowOf(v.second[size_t(y)]);
    blendRows(top, bottom, uint16_t((256 - g) << 8), uint16_t(g << 8), n, dst);
  }
}

// Sample indices to byte offsets within a row of `channels`-byte samples.
Taps offsets(Taps t, int channels) {
  for (auto& i : t.first) i *= channels;
  for (auto& i : t.second) i *= channels;
  return t;
}

}  // namespace

namespace cpu {

AcrossBlocksFunction acrossBlocksAvx2() { return PELLAVO_AVX2_LOOP(acrossBlocksWithAvx2); }

}  // namespace cpu

bool enlargeNv12(const PixelBuffer& source, const Nv12Area& area, PixelBuffer& destination, BandWorkers& workers,
                 Nv12EnlargeLoop loop) {
  if (source.format() == PixelFormat::bgra || destination.format() != source.format()) return false;
  constexpr double kSlack = 1e-6;
  const int sw = source.width(), sh = source.height(), dw = destination.width(), dh = destination.height();
  if (!(area.width > 0 && area.height > 0) || !(area.x >= 0) || !(area.y >= 0) ||
      area.x + area.width > sw + kSlack || area.y + area.height > sh + kSlack)
    return false;
  if (dw + kSlack < area.width || dh + kSlack < area.height || dw < 2 || dh < 2) return false;

  const Plane luma{source.plane(0), source.bytesPerRow(0), sw, sh};
  const PlaneOut lumaOut{destination.plane(0), destination.bytesPerRow(0), dw, dh};
  const cpu::AcrossBlocksFunction vector = loop == Nv12EnlargeLoop::portable ? nullptr : cpu::acrossBlocksAvx2();
  const Taps lh = lumaTaps(dw, area.x, area.width, sw), lv = lumaTaps(dh, area.y, area.height, sh);
  const AcrossPlan lumaPlan = vector ? planAcross(lh, 1, dw, sw) : AcrossPlan{};
  workers.run(dh, 32, [&](int begin, int end) { enlargeRows<1>(luma, lumaOut, lh, lumaPlan, vector, lv, begin, end); });

  const int cw = source.planeRowBytes(1) / 2, ch = source.planeHeight(1);
  const int cdw = destination.planeRowBytes(1) / 2, cdh = destination.planeHeight(1);
  const Plane chroma{source.plane(1), source.bytesPerRow(1), cw, ch};
  const PlaneOut chromaOut{destination.plane(1), destination.bytesPerRow(1), cdw, cdh};
  const Taps across = offsets(chromaTaps(lh, cdw, cw), 2), cv = chromaTaps(lv, cdh, ch);
  const AcrossPlan chromaPlan = vector ? planAcross(across, 2, cdw, 2 * cw) : AcrossPlan{};
  workers.run(cdh, 16,
              [&](int begin, int end) { enlargeRows<2>(chroma, chromaOut, across, chromaPlan, vector, cv, begin, end); });
  destination.setTags(source.tags());
  return true;
}

}  // namespace pellavo
