#include "engine/compositor/QuadBlend.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pellavo::quadblend {
namespace {

// The AVX2 loops must give the plain loops' bits on every tail length and on
// the values that need care: clear texels that hold colour, blocks of clear
// texels, opaque texels, weights of 0 and near 1, colours outside the gamut,
// floats far outside 0 … 1 and NaN.

constexpr int kLengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33};

bool haveAvx2() { return effective(Isa::avx2) == Isa::avx2; }

// Premultiplied rows, with every fifth pixel's colour outside the gamut.
std::vector<int16_t> row(int n, std::mt19937& rng) {
  std::vector<int16_t> v(4 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int a = static_cast<int>(rng() % (kOne + 1));
    v[4 * i + 3] = static_cast<int16_t>(a);
    for (int c = 0; c < 3; ++c) v[4 * i + c] = static_cast<int16_t>(a ? rng() % (a + 1) : 0);
    if (i % 5 == 2) v[4 * i] = static_cast<int16_t>(-9000), v[4 * i + 1] = static_cast<int16_t>(kOne + 9000);
  }
  return v;
}

// BGRA bytes, premultiplied, with clear texels that carry colour, opaque
// ones, and a run of eight clear texels from column 8.
std::vector<uint8_t> texels(int n, std::mt19937& rng) {
  std::vector<uint8_t> v(4 * static_cast<size_t>(n) + 8);
  for (int i = 0; i < n; ++i) {
    const int a = i % 3 == 1 || (i >= 8 && i < 16) ? 0 : i % 4 == 0 ? 255 : static_cast<int>(rng() % 256);
    v[4 * i + 3] = static_cast<uint8_t>(a);
    for (int c = 0; c < 3; ++c) v[4 * i + c] = static_cast<uint8_t>(a ? rng() % (a + 1) : rng() % 256);
  }
  return v;
}

template <class Kernel>
void expectSameBits(const std::vector<int16_t>& under, Kernel kernel) {
  for (Blend blend : {Blend::over, Blend::replace}) {
    SCOPED_TRACE(blend == Blend::over ? "over" : "replace");
    auto want = under, got = under;
    kernel(want.data(), Isa::scalar, blend);
    kernel(got.data(), Isa::avx2, blend);
    EXPECT_EQ(want, got);
  }
}

TEST(QuadBlend, Avx2EqualsThePlainLoops) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int n : kLengths) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::vector<int16_t> under = row(n, rng);
    for (Px c : {Px{0.2f, 0.3f, 0.1f, 0.6f}, Px{0, 0, 0, 0}, Px{1, 1, 1, 1}, Px{0.3f, 0, 0, 0}})
      expectSameBits(under, [&](int16_t* acc, Isa isa, Blend b) { overColor(colorOf(c), acc, n, isa, b); });

    const auto bytes = texels(n, rng), other = texels(n, rng);
    for (float opacity : {1.0f, 0.37f, 0.0f})
      expectSameBits(under, [&](int16_t* acc, Isa isa, Blend b) { overTexels(bytes.data(), opacity, acc, n, isa, b); });

    for (float w : {0.0f, 0.3f, 0.99999f})
      for (float opacity : {1.0f, 0.6f}) {
        std::vector<int16_t> want(4 * static_cast<size_t>(n)), got(want.size());
        blendRows(bytes.data(), other.data(), w, opacity, want.data(), n, Isa::scalar);
        blendRows(bytes.data(), other.data(), w, opacity, got.data(), n, Isa::avx2);
        EXPECT_EQ(want, got) << "w " << w << " opacity " << opacity;
      }

    // A source row one longer than the columns read; the last sample sits on
    // the last column with weight 0, as at a picture's right edge.
    const std::vector<int16_t> source = row(n + 2, rng);
    std::vector<int> col(static_cast<size_t>(n));
    std::vector<int16_t> weights(4 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      col[i] = std::min(i * 2 / 3, n);
      const int16_t w = i == n - 1 ? 0 : static_cast<int16_t>((i % 4) * 10922);
      for (int c = 0; c < 4; ++c) weights[4 * i + c] = w;
    }
    expectSameBits(under, [&](int16_t* acc, Isa isa, Blend b) {
      overLerp(source.data(), col.data(), weights.data(), acc, n, isa, b);
    });

    std::vector<Px> floats(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const float a = i % 5 == 0 ? 0 : unit(rng);
      floats[i] = {unit(rng) * a, unit(rng) * a, unit(rng) * a, a};
      if (i % 7 == 3) floats[i] = {1.3f, -0.2f, std::nanf(""), 1.1f};  // out of gamut, as video can be
      if (i % 11 == 6) floats[i] = {9.0f, -7.0f, 0.5f / 16320, 1.5f / 16320};  // far out; ties of the rounding
    }
    expectSameBits(under, [&](int16_t* acc, Isa isa, Blend b) { overFloats(floats.data(), acc, n, isa, b); });

    // 4:2:0: plane rows, then rows of code values (with values far outside
    // the studio range) through every matrix, sampled as a shrunk picture
    // and as one stretched wider than the permutes' window.
    {
      const auto a = texels(n, rng), b = texels(n, rng);
      for (int16_t w : {int16_t{0}, int16_t{9000}, int16_t{32767}}) {
        std::vector<int32_t> want(static_cast<size_t>(4 * n)), got(want.size());
        blendPlane(a.data(), b.data(), w, want.data(), 4 * n, Isa::scalar);
        blendPlane(a.data(), b.data(), w, got.data(), 4 * n, Isa::avx2);
        EXPECT_EQ(want, got) << "w " << w;
      }
      std::vector<int32_t> luma(static_cast<size_t>(3 * n + 40)), chroma(2 * luma.size());
      for (size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<int32_t>(rng() % (256 * 64));
      for (size_t i = 0; i < chroma.size(); ++i) chroma[i] = static_cast<int32_t>(i % 9 == 4 ? 255 * 64 : rng() % (256 * 64));
      for (int stride : {1, 3}) {
        std::vector<int> lc(static_cast<size_t>(n)), cc(lc.size());
        std::vector<int16_t> lw(lc.size()), cw(lc.size());
        for (int i = 0; i < n; ++i) {
          lc[i] = stride == 1 ? i * 3 / 4 : i * 3;
          cc[i] = lc[i] / 2;
          lw[i] = static_cast<int16_t>((i * 7919) % 32768);
          cw[i] = static_cast<int16_t>(i == n - 1 ? 0 : (i * 3331) % 32768);
        }
        for (bool full : {false, true})
          for (bool bt601 : {false, true})
            for (float opacity : {1.0f, 0.45f}) {
              const YuvRow yuv{luma.data(), chroma.data(), lc.data(), lw.data(), cc.data(), cw.data(),
                               yuvMatrix(full, bt601), opacity};
              expectSameBits(under, [&](int16_t* acc, Isa isa, Blend b) { overYuv(yuv, acc, n, isa, b); });
            }
      }
    }

    std::vector<uint8_t> want(4 * static_cast<size_t>(n) + 4, 0xAB), got = want;
    std::vector<int16_t> stored = under;
    for (size_t i = 0; i < stored.size(); i += 5) stored[i] = i % 2 ? 32767 : -32768;  // clipped
    store(stored.data(), want.data(), n, Isa::scalar);
    store(stored.data(), got.data(), n, Isa::avx2);
    EXPECT_EQ(want, got);  // including the guard bytes past the end
  }
}

// What the loops promise whichever version runs: an opaque texel replaces
// what lies below exactly, a clear one (colour bytes or not) leaves it as it
// is, and a picture drawn at full opacity comes out with its own bytes.
TEST(QuadBlend, OpaqueReplacesAndClearLeavesAlone) {
  for (Isa isa : {Isa::scalar, Isa::avx2}) {
    if (isa == Isa::avx2 && !haveAvx2()) continue;
    SCOPED_TRACE(isa == Isa::avx2 ? "avx2" : "scalar");
    std::vector<uint8_t> t(4 * 9, 0);
    for (int i = 0; i < 9; ++i) t[4 * i + 2] = 200;  // clear, red bytes
    const uint8_t opaque[4] = {10, 20, 30, 255}, half[4] = {60, 0, 64, 128};
    std::copy(opaque, opaque + 4, t.begin() + 4 * 4);
    std::copy(half, half + 4, t.begin() + 4 * 6);
    std::vector<int16_t> acc(4 * 9);
    for (int i = 0; i < 9; ++i) {
      acc[4 * i] = 77 * 64, acc[4 * i + 1] = 5000, acc[4 * i + 2] = 100 * 64 + 3, acc[4 * i + 3] = kOne;
    }
    const std::vector<int16_t> before = acc;
    overTexels(t.data(), 1, acc.data(), 9, isa);
    std::vector<uint8_t> out(4 * 9);
    store(acc.data(), out.data(), 9, isa);
    for (int i = 0; i < 9; ++i) {
      SCOPED_TRACE(i);
      if (i == 4) {
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.begin() + 20), std::vector<uint8_t>(opaque, opaque + 4));
      } else if (i == 6) {
        // 60 + 77 × 127/255 = 98.35, 64 + 100.01 × 127/255 = 113.8, alpha full.
        EXPECT_EQ(out[24], 98);
        EXPECT_EQ(out[26], 114);
        EXPECT_EQ(out[27], 255);
      } else {
        EXPECT_EQ(std::vector<int16_t>(acc.begin() + 4 * i, acc.begin() + 4 * i + 4),
                  std::vector<int16_t>(before.begin() + 4 * i, before.begin() + 4 * i + 4));
      }
    }
  }
}

}  // namespace
}  // namespace pellavo::quadblend
