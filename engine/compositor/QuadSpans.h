#pragma once
// The float inner loops of the quad renderer's CPU backend: runs of pixels
// where a quad needs no edge handling, over a row of premultiplied float
// pixels. The renderer builds its rows in fixed point (QuadBlend.h), 4:2:0
// pictures included; these are the tests' float reference, and the video
// transfer here is the one the fixed-point table is made from. Each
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

// out[i] = ((a[i] × wa + b[i] × wb) − offset) × scale: two rows of a plane
// blended and normalised.
void blendBytes(const uint8_t* a, const uint8_t* b, float wa, float wb, float offset, float scale, float* out, int n,
                Isa isa);

// sRGB encoding of BT.709 video read as linear light (power 1.961, sign kept),
// extended range. A table with linear steps between exact knots: 0 and 1 are
// knots, so black and white come out exact.
class VideoTransfer {
 public:
  // Process-wide: a constant table, computed once and read by every compositor thread.
  static const VideoTransfer& shared();
  static float exact(float x);
  float operator()(float x) const {
    const float f = (x - kLow) * kSteps;
    if (!(f >= 0) || f >= kCount - 1) return exact(x);
    const int i = static_cast<int>(f);
    const float t = f - i;
    return table_[i] + (table_[i + 1] - table_[i]) * t;
  }
  const float* table() const { return table_; }

  static constexpr float kLow = -1.0f;
  static constexpr int kSteps = 1024;
  static constexpr int kCount = 3 * kSteps + 1;  // −1 … 2

 private:
  VideoTransfer();
  float table_[kCount];
};

// One row of a 4:2:0 picture, its planes already blended between source rows
// and normalised (Y from 0, Cb and Cr around 0), each padded by one column
// and readable (any values) for kRowSlack floats past that.
constexpr int kRowSlack = 16;
struct YuvRow {
  const float* luma = nullptr;
  const float* chroma = nullptr;  // Cb, Cr pairs
  // Per output pixel: the column left of the sample and the right one's weight.
  const int* lumaColumns = nullptr;
  const float* lumaWeights = nullptr;
  const int* chromaColumns = nullptr;
  const float* chromaWeights = nullptr;
  float rCr = 0, gCb = 0, gCr = 0, bCb = 0;  // the matrix
  float opacity = 1;
};

// acc[i] = (pixel i of the row, through the matrix and the transfer, times
// the opacity) over acc[i].
void overYuv(const YuvRow& row, Px* acc, int n, Isa isa, Blend blend = Blend::over);

// Floats to BGRA bytes: clipped to 0…1, × 255, rounded half up.
void store(const Px* acc, uint8_t* out, int n, Isa isa);

}  // namespace pellavo::quadspans
