/*
 * Converts a picture two rows at a time with integer arithmetic: both rows give luma, and together
 * they give one row of each chroma plane.
 */
#include "camera-extension/I420.h"

namespace pellavo::camera {

namespace {

// Plain loops over one row each, so that the compiler can vectorise them.
void lumaRow(const uint8_t* bgra, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x) {
    const int b = bgra[4 * x], g = bgra[4 * x + 1], r = bgra[4 * x + 2];
    // The weights add up to 220 of 256 and the 128 rounds: white gives 16 + (56228 >> 8) = 235,
    // black gives 16.
    out[x] = uint8_t(16 + ((47 * r + 157 * g + 16 * b + 128) >> 8));
  }
}

void chromaRow(const uint8_t* top, const uint8_t* bottom, uint8_t* u, uint8_t* v, int chromaWidth) {
  for (int x = 0; x < chromaWidth; ++x) {
    const uint8_t* a = top + 8 * x;
    const uint8_t* c = bottom + 8 * x;
    // Sums of the 2×2 block: four times its average, the ÷4 folded into the shift.
    const int b = a[0] + a[4] + c[0] + c[4];
    const int g = a[1] + a[5] + c[1] + c[5];
    const int r = a[2] + a[6] + c[2] + c[6];
    // Each set of weights sums to zero, so any grey gives exactly 128.
    u[x] = uint8_t(128 + ((-26 * r - 87 * g + 113 * b + 512) >> 10));
    v[x] = uint8_t(128 + ((113 * r - 103 * g - 10 * b + 512) >> 10));
  }
}

}  // namespace

void convertBgraToI420(const uint8_t* bgra, int stride, int width, int height, std::vector<uint8_t>& out) {
  const size_t lumaSize = size_t(width) * height;
  // 1920 × 1080 takes 2073600 luma bytes plus 518400 for each chroma plane, 3110400 in all.
  out.resize(lumaSize + lumaSize / 2);
  uint8_t* yPlane = out.data();
  uint8_t* uPlane = yPlane + lumaSize;
  uint8_t* vPlane = uPlane + lumaSize / 4;
  const int chromaWidth = width / 2;
  for (int y = 0; y < height; y += 2) {
    const uint8_t* top = bgra + size_t(y) * stride;
    const uint8_t* bottom = top + stride;
    lumaRow(top, yPlane + size_t(y) * width, width);
    lumaRow(bottom, yPlane + size_t(y + 1) * width, width);
    chromaRow(top, bottom, uPlane + size_t(y / 2) * chromaWidth, vPlane + size_t(y / 2) * chromaWidth, chromaWidth);
  }
}

}  // namespace pellavo::camera
