#include "camera-extension/I420.h"

namespace pellavo::camera {

void convertBgraToI420(const uint8_t* bgra, int stride, int width, int height, std::vector<uint8_t>& out) {
  const size_t lumaSize = size_t(width) * height;
  out.resize(lumaSize + lumaSize / 2);
  uint8_t* yPlane = out.data();
  uint8_t* uPlane = yPlane + lumaSize;
  uint8_t* vPlane = uPlane + lumaSize / 4;
  const int chromaWidth = width / 2;
  for (int y = 0; y < height; y += 2) {
    const uint8_t* top = bgra + size_t(y) * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* yTop = yPlane + size_t(y) * width;
    uint8_t* yBottom = yTop + width;
    uint8_t* u = uPlane + size_t(y / 2) * chromaWidth;
    uint8_t* v = vPlane + size_t(y / 2) * chromaWidth;
    for (int x = 0; x < width; x += 2) {
      int sumB = 0, sumG = 0, sumR = 0;
      const uint8_t* pixels[4] = {top + x * 4, top + x * 4 + 4, bottom + x * 4, bottom + x * 4 + 4};
      uint8_t* lumas[4] = {yTop + x, yTop + x + 1, yBottom + x, yBottom + x + 1};
      for (int i = 0; i < 4; ++i) {
        const int b = pixels[i][0], g = pixels[i][1], r = pixels[i][2];
        *lumas[i] = uint8_t(16 + ((47 * r + 157 * g + 16 * b + 128) >> 8));
        sumB += b;
        sumG += g;
        sumR += r;
      }
      // Averages of the block, scaled by 4 in the sums; the shift folds the ÷4 in.
      u[x / 2] = uint8_t(128 + ((-26 * sumR - 87 * sumG + 113 * sumB + 512) >> 10));
      v[x / 2] = uint8_t(128 + ((113 * sumR - 103 * sumG - 10 * sumB + 512) >> 10));
    }
  }
}

}  // namespace pellavo::camera
