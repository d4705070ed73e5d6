#include "engine/compositor/QuadSpans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace pellavo::quadspans {
namespace {

// Every SIMD version must give the plain version's floats bit for bit, on
// lengths that leave every possible tail and on the values that need care:
// clear texels holding colour, blocks of clear texels, weights of 0 and near
// 1, floats outside 0…1 and on rounding boundaries.

constexpr int kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33};

// What a kernel writes with Blend::replace into a row of garbage must be what
// it writes over a transparent row.
template <class Kernel>
void expectReplaceIsOverClear(int n, Isa isa, Kernel kernel) {
  std::vector<Px> want(static_cast<size_t>(n)), got(static_cast<size_t>(n), Px{9, -9, 9, 9});
  kernel(want.data(), Isa::scalar, Blend::over);
  kernel(got.data(), isa, Blend::replace);
  if (n > 0) { EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(Px)), 0) << "replace"; }
}

std::vector<Isa> simdVersions() {
  std::vector<Isa> out;
  for (Isa isa : {Isa::sse2, Isa::avx2})
    if (supported(isa)) out.push_back(isa);
  return out;
}

const char* name(Isa isa) { return isa == Isa::avx2 ? "avx2" : isa == Isa::sse2 ? "sse2" : "scalar"; }

std::vector<Px> pixels(int n, std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<Px> v(static_cast<size_t>(n));
  for (Px& p : v) {
    p.a = unit(rng);
    p.r = unit(rng) * p.a, p.g = unit(rng) * p.a, p.b = unit(rng) * p.a;
  }
  return v;
}

// BGRA bytes: random, with clear texels that still carry colour and, from
// column 8 on, a run of eight clear texels.
std::vector<uint8_t> texels(int n, std::mt19937& rng) {
  std::vector<uint8_t> v(4 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 4; ++c) v[4 * i + c] = static_cast<uint8_t>(rng());
    if (i % 3 == 1 || (i >= 8 && i < 16)) v[4 * i + 3] = 0;
  }
  return v;
}

void expectSame(const std::vector<Px>& want, const std::vector<Px>& got) {
  ASSERT_EQ(want.size(), got.size());
  if (!want.empty()) { EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(Px)), 0); }
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].r, got[i].r);
    EXPECT_EQ(want[i].a, got[i].a);
  }
}

TEST(QuadSpans, EverySimdVersionEqualsThePlainOne) {
  std::mt19937 rng(7);
  std::vector<Isa> versions = simdVersions();
  versions.insert(versions.begin(), Isa::scalar);  // for Blend::replace, which has a plain version too
  for (Isa isa : versions)
    for (int n : kLengths) {
      SCOPED_TRACE(std::string(name(isa)) + " length " + std::to_string(n));
      const std::vector<Px> under = pixels(n, rng);

      for (Px c : {Px{0.2f, 0.3f, 0.1f, 0.6f}, Px{0, 0, 0, 0}, Px{1, 1, 1, 1}}) {
        auto want = under, got = under;
        overColor(c, want.data(), n, Isa::scalar);
        overColor(c, got.data(), n, isa);
        expectSame(want, got);
        expectReplaceIsOverClear(n, isa, [&](Px* acc, Isa i, Blend b) { overColor(c, acc, n, i, b); });
      }

      const auto bytes = texels(n, rng), other = texels(n, rng);
      for (float k : {1.0f / 255, 0.37f / 255, 0.0f}) {
        auto want = under, got = under;
        overTexels(bytes.data(), k, want.data(), n, Isa::scalar);
        overTexels(bytes.data(), k, got.data(), n, isa);
        expectSame(want, got);
        expectReplaceIsOverClear(n, isa, [&](Px* acc, Isa i, Blend b) { overTexels(bytes.data(), k, acc, n, i, b); });
      }

      for (float ay : {0.0f, 0.3f, 0.999f}) {
        std::vector<Px> want(static_cast<size_t>(n)), got(static_cast<size_t>(n));
        blendRows(bytes.data(), other.data(), (1 - ay) / 255, ay / 255, want.data(), n, Isa::scalar);
        blendRows(bytes.data(), other.data(), (1 - ay) / 255, ay / 255, got.data(), n, isa);
        expectSame(want, got);
      }

      // A source row one longer than the columns read; the last sample sits
      // on the last column with weight 0, as at a picture's right edge.
      const std::vector<Px> row = pixels(n + 2, rng);
      std::vector<int> col(static_cast<size_t>(n));
      std::vector<float> w(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        col[i] = std::min(i * 2 / 3, n);
        w[i] = i == n - 1 ? 0.0f : (i % 4) * 0.33f;
      }
      auto want = under, got = under;
      overLerp(row.data(), col.data(), w.data(), want.data(), n, Isa::scalar);
      overLerp(row.data(), col.data(), w.data(), got.data(), n, isa);
      expectSame(want, got);
      expectReplaceIsOverClear(n, isa,
                               [&](Px* acc, Isa i, Blend b) { overLerp(row.data(), col.data(), w.data(), acc, n, i, b); });
    }
}

TEST(QuadSpans, FourTwoZeroRowsEqualThePlainOnes) {
  // The two matrices (the colour codes differ otherwise only in how the rows
  // are normalised, which blendBytes covers for both ranges); chroma far
  // enough out that some colours leave the transfer's table.
  struct Matrix {
    const char* name;
    float rCr, gCb, gCr, bCb;
  };
  const Matrix matrices[] = {{"709", 1.5748f, 0.187324f, 0.468124f, 1.8556f}, {"601", 1.402f, 0.344136f, 0.714136f, 1.772f}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<Isa> versions = simdVersions();
  versions.insert(versions.begin(), Isa::scalar);
  for (Isa isa : versions)
    for (int n : kLengths) {
      SCOPED_TRACE(std::string(name(isa)) + " length " + std::to_string(n));
      // Plane rows: bytes normalised for video range (offset 16, 219) and full range chroma (128, 255).
      std::vector<uint8_t> a(2 * static_cast<size_t>(n) + 4), b(a.size());
      for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng());
      for (auto [offset, range] : {std::pair{16.0f, 219.0f}, {128.0f, 255.0f}}) {
        std::vector<float> want(a.size()), got(a.size());
        const int m = static_cast<int>(a.size());
        blendBytes(a.data(), b.data(), 0.7f, 0.3f, offset, 1.0f / range, want.data(), m, Isa::scalar);
        blendBytes(a.data(), b.data(), 0.7f, 0.3f, offset, 1.0f / range, got.data(), m, isa);
        EXPECT_EQ(want, got);
      }

      // Columns close together (a picture drawn larger), spread over both
      // halves of the window the AVX2 version reads, and too far apart for it.
      for (int step : {1, 3, 6}) {
        const int columns = n * step / 2 + 2;
        std::vector<float> luma(static_cast<size_t>(columns) + 1 + kRowSlack);
        std::vector<float> chroma(2 * (static_cast<size_t>(columns) + 1) + kRowSlack);
        for (float& v : luma) v = unit(rng) * 1.2f - 0.08f;
        for (float& v : chroma) v = unit(rng) * 1.3f - 0.65f;  // past the video range's extremes
        std::vector<int> lc(static_cast<size_t>(n)), cc(static_cast<size_t>(n));
        std::vector<float> lw(static_cast<size_t>(n)), cw(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
          lc[i] = std::min(i * step / 2, columns - 1), lw[i] = (i % 3) * 0.4f;
          cc[i] = std::min(i * step / 4, columns - 1), cw[i] = (i % 5) * 0.2f;
        }
        for (const Matrix& mx : matrices) {
          SCOPED_TRACE(std::string(mx.name) + " step " + std::to_string(step));
          for (float opacity : {1.0f, 0.55f}) {
            YuvRow row{luma.data(), chroma.data(), lc.data(), lw.data(), cc.data(), cw.data(),
                       mx.rCr, mx.gCb, mx.gCr, mx.bCb, opacity};
            const std::vector<Px> under = pixels(n, rng);
            auto want = under, got = under;
            overYuv(row, want.data(), n, Isa::scalar);
            overYuv(row, got.data(), n, isa);
            expectSame(want, got);
            expectReplaceIsOverClear(n, isa, [&](Px* acc, Isa i, Blend bl) { overYuv(row, acc, n, i, bl); });
          }
        }
      }
    }
}

TEST(QuadSpans, TransferKeepsBlackAndWhiteAndIsExactOutsideItsTable) {
  const VideoTransfer& t = VideoTransfer::shared();
  EXPECT_EQ(t(0), 0);
  EXPECT_FLOAT_EQ(t(1), 1);
  for (float x : {-1.5f, 2.0f, 2.4f}) EXPECT_EQ(t(x), VideoTransfer::exact(x)) << x;
  EXPECT_NEAR(t(0.5f), VideoTransfer::exact(0.5f), 1e-5);
}

TEST(QuadSpans, StoreClipsAndRoundsLikeThePlainOne) {
  // Values around every rounding boundary that matters, and outside 0…1.
  const float values[] = {-1.0f, -0.001f, 0, 0.5f / 255, 0.49f / 255, 0.51f / 255, 0.5f, 127.5f / 255,
                          254.5f / 255, 0.9999f, 1, 1.0001f, 3.0f};
  std::vector<Px> acc;
  for (size_t i = 0; i < 40; ++i) {
    const auto v = [&](size_t k) { return values[(i * 3 + k) % std::size(values)]; };
    acc.push_back({v(0), v(1), v(2), v(3)});
  }
  for (Isa isa : simdVersions())
    for (int n : kLengths) {
      SCOPED_TRACE(std::string(name(isa)) + " length " + std::to_string(n));
      std::vector<uint8_t> want(4 * static_cast<size_t>(n) + 4, 0xAB), got = want;
      store(acc.data(), want.data(), n, Isa::scalar);
      store(acc.data(), got.data(), n, isa);
      EXPECT_EQ(want, got);  // including the guard byte past the end
    }
  // The plain version itself: B, G, R, A order, clipped, half up.
  uint8_t out[4];
  const Px p{0.5f, -0.2f, 1.7f, 127.5f / 255};
  store(&p, out, 1, Isa::scalar);
  EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), (std::vector<int>{255, 0, 128, 128}));
}

TEST(QuadSpans, ClearTexelsLeaveTheRowAlone) {
  // A clear texel with colour bytes (not valid premultiplied, but seen in
  // the wild) must not tint what lies below.
  // One opaque texel among them keeps the run from being skipped whole.
  std::vector<uint8_t> tinted(4 * 9, 0);
  for (int i = 0; i < 9; ++i) tinted[4 * i + 2] = 200;
  tinted[4 * 4 + 3] = 255;
  for (Isa isa : {Isa::scalar, Isa::sse2, Isa::avx2}) {
    if (!supported(isa)) continue;
    SCOPED_TRACE(name(isa));
    std::vector<Px> acc(9, Px{0.1f, 0.2f, 0.3f, 0.5f});
    overTexels(tinted.data(), 1.0f / 255, acc.data(), 9, isa);
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(acc[i].r, i == 4 ? 200.0f / 255 : 0.1f) << i;
  }
}

}  // namespace
}  // namespace pellavo::quadspans
