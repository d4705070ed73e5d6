/*
 * Builds the inputs of the renderer tests and reads their results back. Buffers are filled pixel
 * by pixel in BGRA order; putCamera stores one under a new identifier, which sourceLayer then
 * names, and sceneOf gathers layers into a scene. On the way back, Pixels renders a picture once
 * into floats and near compares single pixels within a tolerance.
 */
#include "engine/renderer/tests/RendererTestSupport.h"

#include "engine/frames/FrameStore.h"

#include <QDir>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace pellavo::rendertest {

PixelBufferRef solidBuffer(int width, int height, int r, int g, int b, int a) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < width; ++x) {
      // Colours are stored premultiplied, and the integer division rounds down: 200 at alpha 128
      // becomes 200 * 128 / 255 = 100.
      row[4 * x] = static_cast<uint8_t>(b * a / 255);
      row[4 * x + 1] = static_cast<uint8_t>(g * a / 255);
      row[4 * x + 2] = static_cast<uint8_t>(r * a / 255);
      row[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  // The flag has to agree with the alpha bytes written above, so anything below 255 leaves the
  // buffer marked as not opaque.
  buffer->setOpaque(a == 255);
  return buffer;
}

PixelBufferRef cameraBuffer(int width, int height) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  static const uint8_t bars[7][3] = {{192, 192, 192}, {0, 192, 192}, {192, 192, 0}, {0, 192, 0},
                                     {192, 0, 192},   {0, 0, 192},   {192, 0, 0}};  // B, G, R
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + 4 * x;
      if (y < height * 2 / 3) {
        // Multiplying before dividing keeps the index within 0 to 6: at width 1280, x = 182 gives
        // 0, x = 183 gives 1 and x = 1279 gives 6.
        const auto& bar = bars[x * 7 / width];
        p[0] = bar[0];
        p[1] = bar[1];
        p[2] = bar[2];
      } else {
        // The ramp runs from 0 in the first column to 255 in the last; std::max avoids a division
        // by zero when the width is 1.
        p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      }
      p[3] = 255;
    }
  }
  buffer->setOpaque(true);
  return buffer;
}

QString putCamera(FrameStore& store, const PixelBufferRef& buffer, const QString& prefix) {
  // The random part keeps cameras with the same prefix apart, so a second call does not replace
  // the first one's picture in the store.
  const QString id = prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
  store.put(buffer, id);
  return id;
}

Layer shapeLayer(const NRect& frame, const RGBA& fill, const QString& name) {
  return Layer::make(name, LayerKind::Shape{ShapeStyle{fill, std::nullopt}}, frame);
}

Layer sourceLayer(const QString& id, const NRect& frame) {
  return Layer::make(QStringLiteral("camera"), LayerKind::Source{id}, frame);
}

Layer imageLayer(const QString& path, const NRect& frame) {
  return Layer::make(QStringLiteral("image"), LayerKind::Image{path}, frame);
}

StudioScene sceneOf(std::vector<Layer> layers, const Background& background) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("test");
  scene.background = background;
  scene.layers = std::move(layers);
  return scene;
}

Background colorBackground(const RGBA& color) {
  Background b;
  b.kind = Background::Kind::color;
  b.color = color;
  return b;
}

Pixels::Pixels(const Picture& picture, int width, int height)
    : width_(width), height_(height), data_(PictureRenderer().renderFloats(picture, RectF(0, 0, width, height))) {}

Pixel Pixels::at(int x, int y) const {
  // The floats are stored top row first while y counts from the bottom, hence the flip. In a 200 x
  // 100 picture, (100, 98) is row 1 and starts at float (1 * 200 + 100) * 4 = 1200. Callers keep x
  // and y inside the size given to the constructor.
  const size_t row = static_cast<size_t>(height_ - 1 - y);
  const size_t i = (row * width_ + static_cast<size_t>(x)) * 4;
  return {data_[i], data_[i + 1], data_[i + 2], data_[i + 3]};
}

::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, float tolerance) {
  for (int c = 0; c < 4; ++c) {
    // Written as a negated <= so that a NaN component fails; a plain > would let it pass.
    if (!(std::fabs(actual[c] - expected[c]) <= tolerance)) {
      return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                           << actual[3] << "), expected (" << expected[0] << ", " << expected[1]
                                           << ", " << expected[2] << ", " << expected[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

QString outputFolder() {
  const QString folder = QDir::tempPath() + QStringLiteral("/pellavo-renderer-tests");
  QDir().mkpath(folder);
  return folder;
}

}  // namespace pellavo::rendertest
