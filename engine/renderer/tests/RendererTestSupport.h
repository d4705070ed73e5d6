#pragma once
// Fixtures of the renderer tests: synthetic cameras in the frame store,
// layers and scenes in a few lines, pixel reads and a log reader.

#include "platform/MediaClock.h"
#include "engine/renderer/SceneRenderer.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>

namespace pellavo::rendertest {

using Pixel = std::array<float, 4>;  // premultiplied sRGB R, G, B, A

// An opaque BGRA picture of one colour (components 0–255).
PixelBufferRef solidBuffer(int width, int height, int r, int g, int b, int a = 255);
// Colour bars over a grey ramp, opaque, like a camera test card.
PixelBufferRef cameraBuffer(int width, int height);
// Puts a picture in `store` under a fresh identifier and returns it.
QString putCamera(FrameStore& store, const PixelBufferRef& buffer, const QString& prefix = QStringLiteral("av:test"));

Layer shapeLayer(const NRect& frame, const RGBA& fill, const QString& name = QStringLiteral("shape"));
Layer sourceLayer(const QString& id, const NRect& frame);
Layer imageLayer(const QString& path, const NRect& frame);
StudioScene sceneOf(std::vector<Layer> layers, const Background& background = Background{});
Background colorBackground(const RGBA& color);

// Pixels of a picture over the frame (0, 0, width, height).
class Pixels {
 public:
  Pixels(const Picture& picture, int width, int height);
  // The pixel whose lower-left corner is (x, y), origin at the bottom left.
  Pixel at(int x, int y) const;
  // The same with the origin at the top left, as a person reads a picture.
  Pixel atTop(int x, int yFromTop) const { return at(x, height_ - 1 - yFromTop); }

 private:
  int width_, height_;
  std::vector<float> data_;
};

::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, float tolerance = 2.0f / 255);

// A PNG written by the renderer tests for a person to look at.
QString outputFolder();

using test::LogCapture;

}  // namespace pellavo::rendertest
