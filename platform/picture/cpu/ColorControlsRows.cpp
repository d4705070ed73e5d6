#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Simd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pellavo::cpu {

namespace {

// Colour controls of one run of 8-bit pixels (whole words), the float steps
// of the float rows (unpremultiply, controls, premultiply, storeRow's clamps
// and rounding) written as selects, so that the loop becomes vector code.
// An opaque run divides by alpha 1 in the float rows, which changes nothing,
// so it skips the division.
template <bool Opaque>
[[gnu::always_inline]] inline void colorControlsRun(uint32_t* words, float sat, float bright, float con) {
  constexpr float k = 1.0f / 255.0f;
  for (int j = 0; j < 64; ++j) {
    const uint32_t v = words[j];
    float a = Opaque ? 1.0f : static_cast<float>(v >> 24) * k;
    const float inv = Opaque ? 1.0f : (a > 0 ? 1.0f / a : 0.0f);
    float c[3] = {static_cast<float>((v >> 16) & 255u) * k, static_cast<float>((v >> 8) & 255u) * k,
                  static_cast<float>(v & 255u) * k};
    if (!Opaque) {
      for (float& ch : c) ch = a > 0 ? ch * inv : 0.0f;
    }
    const float luma = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    uint32_t out = static_cast<uint32_t>(static_cast<int>(a * 255.0f + 0.5f)) << 24;
    for (int i = 0; i < 3; ++i) {
      float ch = luma + (c[i] - luma) * sat;
      ch += bright;
      ch = (ch - 0.5f) * con + 0.5f;
      ch = ch < 0.0f ? 0.0f : (ch > 1.0f ? 1.0f : ch);
      ch *= a;
      ch = ch > a ? a : ch;
      out |= static_cast<uint32_t>(static_cast<int>(ch * 255.0f + 0.5f)) << (16 - 8 * i);
    }
    words[j] = out;
  }
}

}  // namespace

namespace {
PELLAVO_SIMD_CLONES void colorControlsBytesCloned(uint8_t* row, int width, float sat, float bright, float con) {
  constexpr int kRun = 64;
  uint32_t words[kRun];
  for (int x0 = 0; x0 < width; x0 += kRun) {
    const int n = std::min(kRun, width - x0);
    std::memcpy(words, row + 4 * static_cast<ptrdiff_t>(x0), static_cast<size_t>(n) * 4);
    std::fill(words + n, words + kRun, 0xff000000u);
    uint32_t alphas = 0xff000000u;
    for (int j = 0; j < kRun; ++j) alphas &= words[j];
    if (alphas == 0xff000000u) {
      colorControlsRun<true>(words, sat, bright, con);
    } else {
      colorControlsRun<false>(words, sat, bright, con);
    }
    std::memcpy(row + 4 * static_cast<ptrdiff_t>(x0), words, static_cast<size_t>(n) * 4);
  }
}
}  // namespace
void colorControlsBytes(uint8_t* row, int width, float sat, float bright, float con) {
  colorControlsBytesCloned(row, width, sat, bright, con);
}

}  // namespace pellavo::cpu
