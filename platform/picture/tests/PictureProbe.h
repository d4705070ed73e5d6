#pragma once
// Renders a picture once and reads pixels by their plane coordinates.

#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace pellavo::testing_support {

using Pixel = std::array<float, 4>;  // premultiplied sRGB R, G, B, A

class Probe {
 public:
  Probe(const Picture& picture, const RectF& bounds, const PictureRenderer& renderer = PictureRenderer())
      : x0_(static_cast<int>(bounds.minX())),
        y0_(static_cast<int>(bounds.minY())),
        width_(static_cast<int>(bounds.width())),
        height_(static_cast<int>(bounds.height())),
        pixels_(renderer.renderFloats(picture, bounds)) {}

  // The pixel whose lower-left corner is (x, y) in the plane.
  Pixel at(int x, int y) const {
    const size_t row = static_cast<size_t>(y0_ + height_ - 1 - y);
    const size_t i = (row * width_ + static_cast<size_t>(x - x0_)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
  }
  // Sum of one component over the whole region.
  double sum(int component) const {
    double s = 0;
    for (size_t i = static_cast<size_t>(component); i < pixels_.size(); i += 4) s += pixels_[i];
    return s;
  }
  bool empty() const { return pixels_.empty(); }

 private:
  int x0_, y0_, width_, height_;
  std::vector<float> pixels_;
};

inline ::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, float tolerance = 1.5f / 255) {
  for (int c = 0; c < 4; ++c) {
    if (!(std::fabs(actual[c] - expected[c]) <= tolerance)) {
      return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                           << actual[3] << "), expected (" << expected[0] << ", " << expected[1]
                                           << ", " << expected[2] << ", " << expected[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// A picture from literal pixels, rows listed top first, as opaque grey levels.
inline Picture greyPicture(const std::vector<std::vector<float>>& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows[0].size());
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<uint8_t>(std::lround(rows[y][x] * 255));
      uint8_t* p = buffer->row(y) + 4 * x;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  buffer->setOpaque(true);
  return Picture::fromBuffer(buffer);
}

// A checkerboard of opaque black and white cells of `cell` pixels.
inline Picture checkerboard(int width, int height, int cell) {
  std::vector<std::vector<float>> rows(height, std::vector<float>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rows[y][x] = ((x / cell + y / cell) % 2) ? 1.0f : 0.0f;
  }
  return greyPicture(rows);
}

}  // namespace pellavo::testing_support
